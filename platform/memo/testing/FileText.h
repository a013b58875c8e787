#pragma once

#include "MemoText.h"
#include "TestDecoder.h"

#include <cstring>
#include <memory>
#include <string_view>

// A file's bytes as the memo keeps a file it loads: copied into a block of their own, kept as
// they are and decoded on demand by `decoder`.
inline MemoText
FileText(std::string_view file,
         std::shared_ptr<const MemoDecoder> decoder = std::make_shared<TestDecoder>()) {
    auto block = std::make_shared<MemoBlock>(file.size());
    std::memcpy(block->Data(), file.data(), file.size());
    return MemoText::FromBytes(std::move(block), file.size(), std::move(decoder));
}
