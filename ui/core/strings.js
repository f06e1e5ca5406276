// The string table: every key in Arabic and English (filled in below).
/** @type {Record<string, {ar: string, en: string}>} */
export const STRINGS = {
  cancel: { en: 'Cancel', ar: 'إلغاء' },
  ok: { en: 'OK', ar: 'موافق' },
  save: { en: 'Save', ar: 'حفظ' },
  discard: { en: 'Discard', ar: 'تجاهل' },
  close: { en: 'Close', ar: 'إغلاق' },
  unsavedTitle: { en: 'Unsaved changes', ar: 'تغييرات غير محفوظة' },
  unsavedMsgSave: { en: '"{f}" has unsaved changes.', ar: 'يحتوي "{f}" على تغييرات غير محفوظة.' },
  justNow: { en: 'just now', ar: 'الآن' },
  minutesAgo: { en: '{n} min ago', ar: 'منذ {n} دقيقة' },
  hoursAgo: { en: '{n} h ago', ar: 'منذ {n} ساعة' },
  daysAgo: { en: '{n} d ago', ar: 'منذ {n} يوم' },
};
