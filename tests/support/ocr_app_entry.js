// The whole reader, bundled as the app is, with its named operations reachable from a test
// (menu entries and dialogs of other modules may not exist in every build).
import '../../ui/main.js';
import { callHook, hasHook } from '../../ui/core/hooks.js';

window.__hooks = { callHook, hasHook };
