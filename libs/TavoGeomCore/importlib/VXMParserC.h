#pragma once
// Reader of VXM models, the system's own format for tessellated 3D models.
//
// A VXM file is a zip archive; only its first entry counts. That entry is a
// token text (one byte per character, Latin-1) of part blocks "P{...}" and
// instance blocks "S{...}". Tokens are separated by a blank or a line feed;
// "key{" opens a value list that "}" closes. A part block holds the part's
// name N, colour C (r g b a, 0-255), identifier MID, unit factor U, points
// PL, colour table COLS (0xAARRGGBB as signed decimal), triangle colours CF
// (triangle, colour index), triangles FL3 (point indices), feature edges LLF
// (point index pairs), thread lines THRL/THRLEXT, labels LABELS and
// attributes CA. An instance block holds the part number and placement M
// and the exploded placement ME, each matrix as 12 numbers column by column.
//
// The parser loads the entry once (setFile or setData) and can then parse it
// any number of times into VXMParserObserverI receivers.

#include "TavoCore/qt/reference.h"

#include <QByteArray>
#include <QString>

class QIODevice;
class VXMParserObserverI;
class VXMParserCPrivate;

class VXMParserC
{
public:
    VXMParserC();
    ~VXMParserC();

    // Loads the first entry of the archive at path (any path of the virtual
    // file system). False when the file cannot be opened, is no zip archive
    // or its first entry cannot be read whole; errorString() tells why.
    bool setFile(const QString &path);
    // The same over bytes in memory; the source path becomes empty.
    bool setData(const QByteArray &data);

    // Reads the whole model into the receiver. False for a null receiver,
    // when a part exceeded the triangle limit (limitExceeded()) or when the
    // data ended inside a block (errorString()); what was reported before
    // stands.
    bool parse(VXMParserObserverI *receiver);
    // Reads only up to and including the first part block; instance blocks
    // before it are skipped. True when there is no part block.
    bool parseFirstPart(VXMParserObserverI *receiver);

    // Whether the last parse stopped at the triangle limit.
    bool limitExceeded() const;
    // Off: no limit (one thousand million triangles). On at construction.
    bool applyTriangleLimit() const;
    void setApplyTriangleLimit(bool apply);

    // Why the last load or parse failed; empty after a success.
    QString errorString() const;
    // The path given to setFile, empty after setData.
    QString sourcePath() const;
    // The extracted first entry.
    QByteArray tokenText() const;

private:
    Q_DISABLE_COPY(VXMParserC)
    bool load(QIODevice *device);

    VXMParserCPrivate *d;
};

// Number of triangles of the model at path as placed: each instance counts
// its part's triangles (a part placed twice counts twice, parts without an
// instance not at all). No triangle limit applies. ok receives whether the
// file was loaded and parsed through; 0 when not.
int countVxmTriangles(const QString &path, bool *ok = nullptr);
