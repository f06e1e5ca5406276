// Evaluates the UI modules in their fixed order (each attaches its handlers and provides its
// hooks when evaluated), then boots.

// 1. Compatibility shims.
import './core/shims.js';
// 2-3. String table, settings, logger, platform flags and the event bus.
import './core/platform.js';
import './core/settings.js';
import { installFailureHandlers, logger } from './core/logger.js';
import './core/dialogs.js';
import './core/settings_dialog.js';
import { boot, installDebugHook, installNeedsDocInert, wireFindClose } from './core/boot.js';
import { callHook } from './core/hooks.js';

// 4-5. Engine resources, then every module's handlers, in this order.
// --- documents (ui/documents: engine set-up and viewer first, then tabs, sidebar, shortcuts) ---
import './documents/engine.js';
import './documents/tabs.js';
import './documents/viewer.js';
import './documents/file_watch.js';
import './documents/recent_view.js';
import './documents/sidebar.js';
import './documents/shortcuts.js';
// --- text and search (ui/search) ---
import './search/quality.js';
import './search/find.js';
import './search/copy_export.js';
// --- editing (ui/editing) ---
import './editing/annotations.js';
import './editing/touch.js';
import './editing/page_tools.js';
import './editing/printing.js';
import './editing/properties.js';
import './editing/signatures.js';
// --- ocr (ui/ocr) ---
import './ocr/pool.js';
import './ocr/cache.js';
import './ocr/workflows.js';
// --- mobile (ui/mobile) ---
import './mobile/bridge.js';

installNeedsDocInert();
wireFindClose();

// 6. Window-level failure handlers.
installFailureHandlers();
// 7. Debug hook, only when asked for.
installDebugHook();
// 8. Hidden Tabs release their rendering caches.
setInterval(() => {
  try {
    callHook('cleanupIdleTabs');
  } catch (err) {
    logger.warn('idle cleanup failed', err);
  }
}, 30000);
// 9.
boot();
