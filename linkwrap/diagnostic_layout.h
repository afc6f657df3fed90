#pragma once
// The diagnostic window "LinkerOutput": its title, geometry and the fixed
// identifiers of its two controls.

#include <cstddef>

namespace suite::linkwrap {

inline constexpr const char* DiagnosticTitle = "LinkerOutput";
inline constexpr const char* ContinueCaption = "continue";

inline constexpr int DiagnosticClientWidth = 800;
inline constexpr int DiagnosticClientHeight = 320;

inline constexpr int TextAreaId = 100;
inline constexpr int TextAreaX = 0;
inline constexpr int TextAreaY = 0;
inline constexpr int TextAreaWidth = 800;
inline constexpr int TextAreaHeight = 300;

inline constexpr int ContinueButtonId = 101;
inline constexpr int ContinueButtonX = 0;
inline constexpr int ContinueButtonY = 300;
inline constexpr int ContinueButtonWidth = 800;
inline constexpr int ContinueButtonHeight = 20;

// The transcript is read back through a buffer of this many bytes, its
// terminating zero included, so it stays below this many characters.
inline constexpr std::size_t TranscriptBufferSize = 64000;

}  // namespace suite::linkwrap
