// Colour themes: light, dark, sepia, or following the system's preference.
import { appEvents } from '../core/platform.js';
import { provide } from '../core/hooks.js';
import { settings, updateSettings, translate } from '../core/settings.js';
import { showToast } from '../core/dialogs.js';

const ORDER = ['light', 'dark', 'sepia', 'system'];
const NAMES = { light: 'themeLight', dark: 'themeDark', sepia: 'themeSepia', system: 'themeSystem' };
const THEME_COLOR = { dark: '#1b1d21', sepia: '#efe6d4' };

const darkQuery = typeof matchMedia === 'function' ? matchMedia('(prefers-color-scheme: dark)') : null;

/** The theme actually shown for a setting. */
export function appliedTheme(theme = settings.theme, prefersDark = !!darkQuery?.matches) {
  if (theme === 'system') return prefersDark ? 'dark' : 'light';
  return ORDER.includes(theme) ? theme : 'light';
}

export function applyTheme() {
  const theme = appliedTheme();
  document.body.dataset.theme = theme;
  document.body.classList.toggle('no-dark-pages', !settings.darkPages);
  let meta = document.querySelector('meta[name="theme-color"]');
  if (!meta) {
    meta = document.createElement('meta');
    meta.setAttribute('name', 'theme-color');
    document.head.append(meta);
  }
  meta.setAttribute('content', THEME_COLOR[theme] ?? '#ffffff');
  appEvents.emit('theme', theme);
  return theme;
}

export function cycleTheme() {
  const next = ORDER[(ORDER.indexOf(settings.theme) + 1) % ORDER.length];
  updateSettings({ theme: next });
  applyTheme();
  showToast(translate(NAMES[next]), 1200);
}

darkQuery?.addEventListener?.('change', () => {
  if (settings.theme === 'system') applyTheme();
});

provide('applyTheme', applyTheme);
provide('cycleTheme', cycleTheme);
