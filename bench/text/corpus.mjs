// A reproducible Arabic "document": pages of running text with the usual mix of diacritised
// words, digits, Latin words and punctuation, about 3 KB of UTF-8 per page.
const WORDS = ('في من على إلى عن أن الذي التي هذا هذه ذلك كان كانت قال قالت يكون بين بعد قبل حتى ' +
  'الله الرحمن الرحيم الحمد رب العالمين الكتاب المدرسة الجامعة الطالب المعلم الدرس العلم العلماء ' +
  'الحكومة المجلس الوزراء الرئيس الدولة الشعب الوطن التاريخ الثقافة اللغة العربية الأدب الشعر ' +
  'مدينة القاهرة بغداد دمشق بيروت الرياض تونس المغرب فلسطين السلام عليكم ورحمة وبركاته ' +
  'الاقتصاد السوق الأسعار النفط الطاقة الماء الزراعة الصناعة التجارة المستشفى الطبيب المريض ' +
  'مُحَمَّدٌ رَسُولُ اللَّهِ وَالَّذِينَ مَعَهُ أَشِدَّاءُ عَلَى الْكُفَّارِ رُحَمَاءُ بَيْنَهُمْ').split(/\s+/);
const EXTRA = ['2024', '١٤٤٥', 'PDF', 'UNESCO', '(٣)', '،', '.', '%٥٠'];

function rng(seed) {
  let s = seed >>> 0;
  return () => ((s = (s * 1664525 + 1013904223) >>> 0) / 2 ** 32);
}

/**
 * @param {number} pages
 * @param {number} [seed]
 * @returns {string[]} one logical text per page, lines ended by line feeds
 */
export function arabicDocument(pages, seed = 1) {
  const r = rng(seed);
  const out = [];
  for (let p = 0; p < pages; p++) {
    const lines = [];
    for (let l = 0; l < 28; l++) {
      const words = [];
      for (let w = 0; w < 11; w++) {
        words.push(r() < 0.04 ? EXTRA[Math.floor(r() * EXTRA.length)] : WORDS[Math.floor(r() * WORDS.length)]);
      }
      lines.push(words.join(' '));
    }
    out.push(lines.join('\n') + '\n');
  }
  return out;
}
