#pragma once
// For test programs that run many fixtures in one process: a font registers once per process.
// This removes every font QANFont::registerFontWithURL() added and forgets them, so the same
// file registers again.
//
//   void TearDown() override { kestrom::uikit::testing::resetRegisteredFonts(); }

namespace kestrom::uikit::testing {

void resetRegisteredFonts();

}  // namespace kestrom::uikit::testing
