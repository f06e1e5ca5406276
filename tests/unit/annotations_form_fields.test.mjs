// Required-field counting against real form PDFs read by the engine.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { PDFDocument } from 'pdf-lib';
import { countEmptyRequiredFields } from '../../ui/editing/form_fields.js';

import { openInNode } from '../support/arabic_pdf.mjs';

/** A one-page form: each entry {kind, name, required, value}. */
async function formPdf(entries) {
  const pdf = await PDFDocument.create();
  const page = pdf.addPage([400, 600]);
  const form = pdf.getForm();
  let y = 550;
  for (const e of entries) {
    const at = { x: 40, y, width: 120, height: 20 };
    y -= 40;
    let field;
    if (e.kind === 'text') {
      field = form.createTextField(e.name);
      if (e.value) field.setText(e.value);
      field.addToPage(page, at);
    } else if (e.kind === 'checkbox') {
      field = form.createCheckBox(e.name);
      field.addToPage(page, { ...at, width: 20 });
      if (e.value) field.check();
    } else if (e.kind === 'button') {
      field = form.createButton(e.name);
      field.addToPage('Go', page, at);
    }
    if (e.required) field.enableRequired();
  }
  return new Uint8Array(await pdf.save());
}

const open = (bytes) => openInNode(bytes);

test('counts required fields that are empty, unticked or Off; never buttons', async () => {
  const doc = await open(await formPdf([
    { kind: 'text', name: 'name', required: true },
    { kind: 'text', name: 'city', required: true, value: 'Cairo' },
    { kind: 'text', name: 'note', required: false },
    { kind: 'checkbox', name: 'agree', required: true },
    { kind: 'checkbox', name: 'news', required: true, value: true },
    { kind: 'button', name: 'send', required: true },
  ]));
  const tab = { doc };
  assert.equal(await countEmptyRequiredFields(tab), 2, 'empty name and unticked agree');

  const fields = await doc.getFieldObjects();
  const byName = (n) => fields.get(n).find((f) => f.type).id;
  // Typed values live in the engine's storage and take precedence over the file's values.
  doc.annotationStorage.setValue(byName('name'), { value: 'Huda' });
  doc.annotationStorage.setValue(byName('agree'), { value: true });
  assert.equal(await countEmptyRequiredFields(tab), 0);
  doc.annotationStorage.setValue(byName('city'), { value: '' });
  doc.annotationStorage.setValue(byName('news'), { value: false });
  assert.equal(await countEmptyRequiredFields(tab), 2, 'cleared text and unticked box');
  await doc.loadingTask.destroy();
});

test('no document, no fields or a failing engine count 0', async () => {
  assert.equal(await countEmptyRequiredFields(null), 0);
  assert.equal(await countEmptyRequiredFields({ doc: null }), 0);
  const plain = await PDFDocument.create();
  plain.addPage();
  const doc = await open(new Uint8Array(await plain.save()));
  assert.equal(await countEmptyRequiredFields({ doc }), 0);
  await doc.loadingTask.destroy();
  const broken = { getFieldObjects: async () => { throw new Error('worker gone'); } };
  assert.equal(await countEmptyRequiredFields({ doc: broken }), 0);
});
