// Pinch and double-tap arithmetic.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pinchStep, isDoubleTap } from '../../ui/editing/touch_gestures.js';

test('pinch steps too small to move the scale by 0.01 accumulate until they do', () => {
  let factor = 1;
  let scale = 1;
  const applied = [];
  // Fingers move apart by 0.2 % per step: each step alone rounds back to the same scale.
  for (let i = 0; i < 10; i++) {
    const step = pinchStep(scale, factor, 100, 100.2);
    factor = step.accumulated;
    if (step.scale !== null) {
      applied.push(i);
      scale = step.scale;
    }
  }
  assert.deepEqual(applied, [2, 5, 8], 'a zoom every third step');
  assert.equal(scale, 1.03);
  assert.ok(Math.abs(factor - 1.002) < 1e-9, 'one step pending');
});

test('pinching never leaves 0.1-10; a real zoom resets the accumulated factor', () => {
  const cases = [
    // current, accumulated, previous, distance -> accumulated, scale
    [1, 1, 100, 150, 1, 1.5],
    [9.8, 1, 100, 110, 1.1, null],
    [0.11, 1, 100, 50, 0.5, null],
    [10, 1, 100, 99, 1, 9.9],
    [0.1, 1, 100, 110, 1, 0.11],
    [2, 1.001, 100, 100.1, 1.001 * 1.001, null],
    [2, 1, 0, 100, 1, null],
  ];
  for (const [current, acc, prev, dist, expAcc, expScale] of cases) {
    const out = pinchStep(current, acc, prev, dist);
    assert.equal(out.scale, expScale, `${current} ${prev}->${dist}`);
    assert.ok(Math.abs(out.accumulated - expAcc) < 1e-9, `accumulated ${out.accumulated}`);
  }
});

test('a double tap is two taps under 320 ms and under 40 px apart', () => {
  const last = { time: 1000, x: 100, y: 100 };
  const cases = [
    [{ time: 1319, x: 100, y: 100 }, true],
    [{ time: 1320, x: 100, y: 100 }, false],
    [{ time: 1100, x: 139, y: 100 }, true],
    [{ time: 1100, x: 140, y: 100 }, false],
    [{ time: 1100, x: 128, y: 128 }, true], // 39.6 px on the diagonal
    [{ time: 1100, x: 129, y: 129 }, false], // 41 px
  ];
  for (const [tap, expected] of cases) assert.equal(isDoubleTap(last, tap), expected, JSON.stringify(tap));
});
