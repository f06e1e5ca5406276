// Counting required form fields that are still empty, for the warning shown before a save.

/** A value that leaves a field unfilled; "Off" is an unchecked box or an unset radio group. */
function isEmptyValue(value) {
  return value === undefined || value === null || value === '' || value === 'Off';
}

/** The engine answers its field objects grouped by name, as a Map (older builds: a plain object). */
function fieldLists(fields) {
  return fields instanceof Map ? [...fields.values()] : Object.values(fields);
}

/**
 * Ids of the widgets marked required. The engine keeps the required flag on the widget
 * annotations, not on its field objects, so read it from the pages holding fields.
 * @param {any} doc @param {any[][]} lists @returns {Promise<Set<string>>}
 */
async function requiredWidgetIds(doc, lists) {
  const pages = new Set();
  for (const list of lists) {
    for (const field of list ?? []) {
      if (Number.isInteger(field?.page) && field.page >= 0) pages.add(field.page);
    }
  }
  const ids = new Set();
  for (const index of pages) {
    const page = await doc.getPage(index + 1);
    for (const annot of await page.getAnnotations()) {
      if (annot.required) ids.add(annot.id);
    }
  }
  return ids;
}

/**
 * Number of required form fields without a value; 0 without fields or on any failure.
 * @param {{doc?: any} | null | undefined} tab @returns {Promise<number>}
 */
export async function countEmptyRequiredFields(tab) {
  try {
    const doc = tab?.doc;
    if (!doc) return 0;
    const fields = await doc.getFieldObjects();
    if (!fields) return 0;
    const lists = fieldLists(fields);
    const required = await requiredWidgetIds(doc, lists);
    const storage = doc.annotationStorage;
    // Older engines hand out all entries at once; newer ones only one entry at a time.
    const all = typeof storage?.getAll === 'function' ? storage.getAll() ?? {} : null;
    const storedEntry = (id) => (all ? all[id] : storage?.getRawValue?.(id));
    let count = 0;
    for (const list of lists) {
      for (const field of list ?? []) {
        if (!field || field.type === 'button' || !field.id) continue;
        if (!(field.required === true || required.has(field.id))) continue;
        const entry = storedEntry(field.id);
        const value = entry && 'value' in entry ? entry.value : field.value;
        // The engine stores a box the user unticked as false: the same as "Off".
        const unticked = field.type === 'checkbox' && value === false;
        if (isEmptyValue(value) || unticked) count++;
      }
    }
    return count;
  } catch {
    return 0;
  }
}
