// Recall and precision of the smart find against the engine's own find, per kind of damage,
// on generated damaged Arabic documents. Run: node bench/find/recall.mjs [kind…]
import { DAMAGE_KINDS } from '../../tests/support/damaged_arabic.mjs';
import { judgeKind, controllerClasses, ratio } from './judge.mjs';

const kinds = process.argv.slice(2).length ? process.argv.slice(2) : Object.keys(DAMAGE_KINDS);
const { Stock, Arabic } = await controllerClasses();
const fmt = ({ tp, fp, fn }) => `${ratio(tp, tp + fn).toFixed(3)} / ${ratio(tp, tp + fp).toFixed(3)}`;

console.log('| damage | what the text layer holds | smart words R / P | stock words R / P | smart phrases R / P | stock phrases R / P |');
console.log('|---|---|---|---|---|---|');
for (const kind of kinds) {
  const smart = await judgeKind(kind, Arabic, { smart: true });
  const stock = await judgeKind(kind, Stock, { smart: false });
  console.log(`| ${kind} | ${DAMAGE_KINDS[kind].note} | ${fmt(smart.words)} | ${fmt(stock.words)} | ${fmt(smart.phrases)} | ${fmt(stock.phrases)} |`);
}
