#pragma once
// For the start-up benchmark: the moment a program first draws its main window, written once
// as CLOCK_MONOTONIC nanoseconds (decimal text) to the file that QAN_BENCH_FIRST_DRAW_FILE
// names. Without that variable nothing is written.
//
//   void MainContentView::paintEvent(QPaintEvent*) { noteFirstDrawForBenchmark(); ... }
//
// The file appears whole (written beside it, then renamed), so a reader never sees a part.

void noteFirstDrawForBenchmark();
