/*
 * Caption and prompts for the message boxes of a recording session and its naming step; kTitle
 * also captions the naming dialog.
 */
#pragma once
// The recorder's own texts.
namespace stepcaster {

inline constexpr char16_t kTitle[] = u"Stepcaster 1.6";
inline constexpr char16_t kSetUp[] = u"Complete necessary set up operations and press Ok";
inline constexpr char16_t kOverwrite[] = u"This macros name already exists. Overwrite?";
inline constexpr char16_t kUnusableName[] =
    u"A macro's name cannot be empty, hold \\ / : * ? \" < > | or \"..\", or be this long.";

} // namespace stepcaster
