#pragma once
// A growable array of texts kept in blocks of eight: the texts of a text list.

#include "TavoCore/mzcom/mzComString.h"

#include <array>
#include <memory>
#include <vector>

class metaTextArray
{
public:
    metaTextArray() = default;
    metaTextArray(const metaTextArray &other);
    metaTextArray &operator=(const metaTextArray &other);
    ~metaTextArray();

    void append(const mzComStringC &text);
    // Adds one block of eight empty texts.
    void addBlock();
    void clear();

    int count() const { return m_count; }
    int blockCount() const { return int(m_blocks.size()); }
    const mzComStringC &at(int index) const { return (*m_blocks[index / BlockSize])[index % BlockSize]; }
    QStringList toStringList() const;

private:
    enum { BlockSize = 8 };
    typedef std::array<mzComStringC, BlockSize> Block;

    std::vector<std::unique_ptr<Block>> m_blocks;
    int m_count = 0;
};
