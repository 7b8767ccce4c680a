#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lorvane {

// The characters of `bytes` read in `charset` (an ICU converter name). Strict: empty when a byte
// sequence is invalid or unmapped there, or reads as a C1 control, a private-use or unassigned
// character (text never holds those: such bytes belong to another set). Lenient: such bytes
// become U+FFFD.
std::optional<std::u32string> readCharset(std::string_view bytes, const std::string& charset,
                                          bool strict = true);

// How many things in `text` no writer of any language puts in a word: a symbol, superscript
// digit or control next to a letter, punctuation between letters, a capital after a small letter
// where either is not ASCII, a change of script inside a word, a word of three or more letters that
// are all accented Latin ones, a word that starts with ý. The wrong reading of legacy bytes is full
// of them; the right one has few.
int oddities(std::u32string_view text);

// Letters of the Western sets that other sets keep their own letters at (ð þ ý: Turkish ğ ş ı),
// or that Central European sets share (š ž); rare in the languages written in the Western sets.
int rareWesternLetters(std::u32string_view text);

// Thai as TIS-620 writes it: Thai letters, with every vowel and tone mark after a consonant and
// every leading vowel before one, and hardly anything odd (see oddities()).
bool looksThai(std::u32string_view text);

// Vietnamese as windows-1258 writes it: tone marks as combining characters after vowels, and the
// Vietnamese letters ơ ư ă đ.
bool looksVietnamese(std::u32string_view text);

}  // namespace lorvane
