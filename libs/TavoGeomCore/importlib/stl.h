#pragma once
// Reader of stereolithography data, text or binary, with several solids per
// file. Each call reads one solid, chosen by its zero-based index, and hands
// its triangles to an stlImporterI receiver.
//
// Binary layout (little-endian): an 80-byte header, then for each solid a
// 32-bit facet count and that many 50-byte facets (normal, three corners as
// twelve floats, a 2-byte attribute). Text layout: a line starting with
// "solid", facets of 21 words (facet normal n n n outer loop, three times
// vertex x y z, endloop endfacet), and a word starting with "endsolid".

#include "TavoCore/qt/reference.h"

#include <QString>

class QIODevice;
class stlImporterI;

// Results of the readers.
enum StlReadResult {
    StlReadOk = 0,
    // The file cannot be opened.
    StlCannotOpen = -1,
    // The requested solid does not exist (also: no solid at all, empty data).
    StlNoSuchSolid = -2,
    // The data ends inside the facets.
    StlTruncated = -4,
    // The solid has more facets than the settings allow.
    StlTooManyTriangles = -8,
    // The data is damaged: a number that cannot be read or is not finite, a
    // facet count that disagrees with the data's length.
    StlInvalidData = -16
};

// A short English description of a reader result, for logs and messages.
QString stlReadResultText(int result);

class StlReaderSettingsC : public PRefObject
{
public:
    static constexpr int DefaultMaxTriangleCount = 500000;

    // The limit from the setup configuration "ordomain", section "common",
    // key "stlMaxTriangleCount"; 500000 when it is not set.
    StlReaderSettingsC();
    explicit StlReaderSettingsC(int maxTriangles) : maxTriangleCount(maxTriangles) {}

    // The largest number of facets one solid may have.
    int maxTriangleCount = DefaultMaxTriangleCount;
};

// Binary or text? Leaves the device at position 0.
bool isStlBinary(QIODevice *device);

// Number of solids; 0 when the file cannot be opened.
int countStlSolids(QIODevice *device);
int countStlSolidsInFile(const QString &path);

// Total number of facets of all solids; ok is false when the data could not
// be read through (or the file not opened).
int countStlTriangles(QIODevice *device, bool *ok = nullptr);
int countStlTrianglesInFile(const QString &path, bool *ok = nullptr);

// Read the solid with the given index from text or binary data.
int ReadStlFileTextual(QIODevice *device, stlImporterI *receiver, int solidIndex,
                       const PRefPtr<StlReaderSettingsC> &settings);
int ReadStlFileBinary(QIODevice *device, stlImporterI *receiver, int solidIndex,
                      const PRefPtr<StlReaderSettingsC> &settings);
// Detects the kind and reads.
int readStlDevice(QIODevice *device, stlImporterI *receiver, int solidIndex,
                  const PRefPtr<StlReaderSettingsC> &settings);
int readStlFile(const QString &path, stlImporterI *receiver, int solidIndex,
                const PRefPtr<StlReaderSettingsC> &settings);
