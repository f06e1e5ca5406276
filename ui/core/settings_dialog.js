// The settings dialog (filled in below).
import { provide } from './hooks.js';

export async function openSettingsDialog() {}
provide('openSettingsDialog', openSettingsDialog);
