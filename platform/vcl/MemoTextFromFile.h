#pragma once

#include "CodePage.h"
#include "MemoDecoder.h"
#include "MemoText.h"
#include "Strings.h"

#include <cstdint>
#include <memory>
#include <optional>

// The memo's text of a file: cut at the first NUL byte, decoded from the code page, with CR LF
// and lone CRs and LFs as line breaks, exactly as TextFromFileBytes gives it.
//
// A big file is read straight into memory the system can give in huge pages and kept as its
// bytes, with a decoder for the code page built on its table; its lines are found on a thread
// of their own behind the read (MemoLineIndexer), and the memo decodes the bytes where it
// needs them. A small one (the design file) is decoded whole as it is read, which spares it the
// table's building. A code page whose table cannot give whole lines alike is decoded whole too.
//
// What this does not do: map the file (other programs may rewrite it while it is shown).

// The memo's decoder for a code page: null where the code page has no table, where a
// character decodes to U+2029 (a line break to the memo) that cannot be found on the bytes, or
// where a character can take a CR into it.
std::shared_ptr<const MemoDecoder> MemoDecoderFor(const CodePage& codePage);

// The text of a file on drive C, nullopt when it is larger than `capacity` (checked before it
// is read, and again should it grow). Opening and reading fail as TFileStream does.
std::optional<MemoText> ReadMemoText(const AnsiString& fileName, std::int64_t capacity,
                                     const CodePage& codePage);
