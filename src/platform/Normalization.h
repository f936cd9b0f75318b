// Names the user means, whichever Unicode normalisation form they are in. A keyboard types
// "Çalışma" composed (NFC, "Ç" one code point); some tools, archives and file systems store it
// decomposed (NFD, "C" + a combining cedilla). Linux keeps both byte strings as different
// names, so a folder typed in the settings must be compared, and found on disk, under
// normalisation. Pure text apart from spelledOnDisk, which lists folders; any thread.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace Normalization {

// The text in normalisation form C. Text that is not valid UTF-8 is returned as it is.
std::string nfc(std::string_view s);

// `p` (standardised) spelled as the disk spells it: each component that does not exist as
// written is replaced by the entry of its folder whose name is the same in form C; from the
// first component with no such entry on, the rest stays as written.
std::filesystem::path spelledOnDisk(const std::filesystem::path& p);

}  // namespace Normalization
