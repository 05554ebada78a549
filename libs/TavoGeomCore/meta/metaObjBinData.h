#pragma once
// Binary data in a meta tree: a byte block stored as CODE, SIZE and DATA,
// the bytes written as a text of 6-bit symbols so that they survive the
// meta-tree text format.

#include "TavoGeomCore/meta/metaObjAttribute.h"

#include <cstdint>

// The symbols of binary data; only the first 64 occur in data.
extern const char metaBinDataAlphabet[];

// Regroups a bit stream: the input symbols (each mapped through the input
// table, an identity when null) are read most significant bit first and cut
// into output symbols of the output width (mapped through the output table).
// A short last symbol is filled with zero bits; bits beyond the last whole
// symbol are dropped. Widths are 1 to 8. outputCount gets the number of
// symbols the input makes (see the rule below); at most outputCapacity are
// stored.
void metaTreeRegroupBits(const uint8_t *input, int inputWidth, int inputCount, uint8_t *output,
                         int outputWidth, int &outputCount, const uint8_t *inputTable,
                         const uint8_t *outputTable, int outputCapacity = INT32_MAX);
// The table that maps the alphabet's characters to their positions (any
// other character to 0), for decoding.
const uint8_t *metaBinDataDecodingTable();
// The number of symbols of inputCount symbols regrouped from one width to
// another: rounded up when the width shrinks, down when it grows.
int metaTreeRegroupedCount(int inputWidth, int inputCount, int outputWidth);

class metaObjBinDataC : public metaObjectC
{
public:
    metaObjBinDataC() = default;
    metaObjBinDataC(metaTreePtrT node, bool owns) : metaObjectC(node, owns) {}
    metaObjBinDataC(const metaObjectC &other, int ownOverride = -1) : metaObjectC(other, ownOverride) {}

    META_ATTR_INT(SIZE)
    META_ATTR_INT(CODE)
    META_ATTR_STR(DATA)

    // Replaces the content by the block.
    void setData(const void *bytes, int size, int code);
    // The bytes decoded into buffer; -1 when there are none or the buffer is
    // smaller than SIZE. Never writes more than SIZE bytes.
    int getData(void *buffer, int capacity);
    // The whole file becomes the data; false when it cannot be read whole.
    bool readFromFile(const mzComStringC &path);
    // Writes the data to a file; false without data or on a file error.
    bool writeToFile(const mzComStringC &path);
};

// The child of a reference that holds its target.
class mRefTargetPtrC : public metaObjBinDataC
{
    META_OBJECT_CLASS(mRefTargetPtrC, metaObjBinDataC, "REFTRGPTR")
};
