#pragma once

// A seed after which the random source's next value is `value` (0..32767), so a test can make
// one chosen draw come out as it needs.
unsigned seedGivingNextValue(int value);

// Seeds the source so that the next randomUnit() returns value / 32768.
void makeNextValue(int value);
