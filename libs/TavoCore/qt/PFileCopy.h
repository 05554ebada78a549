#pragma once
// Copying one file in blocks with progress. Failures of the kinds selected in
// the message bits are put to the user (abort, retry or ignore); the others
// come back as result codes at once. A completed copy gets the modification
// time of its source.

#include <QString>

// Which failures are reported to the user instead of returned.
typedef int CopyFileMessages;
enum CopyFileMessage {
    CopyMsgSamePath = 0x02,         // result 0
    CopyMsgNoMemory = 0x04,         // result -1
    CopyMsgOpenSource = 0x08,       // result -2
    CopyMsgOpenDestination = 0x10,  // result -3
    CopyMsgReadSource = 0x20,       // result -4
    CopyMsgWriteDestination = 0x40, // result -5
};

// Results of copyFile.
enum CopyFileResult {
    CopyDone = 1,
    CopySamePath = 0,
    CopyNoMemory = -1,
    CopyCannotOpenSource = -2,
    CopyCannotOpenDestination = -3,
    CopyCannotReadSource = -4,
    CopyCannotWriteDestination = -5,
    CopyCanceled = -6, // through the progress; never reported to the user
};

// Copies source to destination (note the order), overwriting it. blockSize 0
// (or less) reads a quarter of the file at a time, within 1000 and 50000
// bytes. An unanswered message ends the copy with its failure.
int copyFile(const QString &destination, const QString &source, int blockSize, const CopyFileMessages &messages);
