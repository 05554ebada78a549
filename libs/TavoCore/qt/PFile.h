#pragma once
// The file class through which modules open files. Its open introduces the
// file to the outer engine of its chain, which then applies the open modes
// named in the dynamic property "mode" (for example "crypt"). Options travel
// to the engines as properties:
//   "mode"     comma-separated mode names; on reading the encodings to look
//              for, on writing the encodings to apply, the first outermost
//   "rc4key"   the RC4 key of the file (text or bytes, Latin-1); the built-in
//              file key when empty or absent
//   "crypted"  set to true by the RC4 mode after a read-open found an
//              enciphered file and after a write-open that enciphers

#include <QFile>

class PFile : public QFile
{
    Q_OBJECT
public:
    explicit PFile(const QString &name);
    explicit PFile(QObject *parent = nullptr);
    PFile(const QString &name, QObject *parent);
    ~PFile() override;

    using QFile::open;
    bool open(OpenMode mode) override;
    bool open(OpenMode mode, Permissions permissions);

private:
    void introduceToEngine();
};

// A PFile for enciphered files: it asks for the mode "crypt" with the
// built-in key. Reading accepts enciphered and plain files alike ("crypted"
// tells which); writing enciphers unless the mode is switched off.
class PCryptedFile : public PFile
{
    Q_OBJECT
public:
    explicit PCryptedFile(const QString &name);
    ~PCryptedFile() override;

    // Adds the mode name to the front of "mode" (on) or removes it (off).
    bool setMode(const QString &mode, bool on);
};

// The RC4 key of files that name none: the library's cipher key setting.
QByteArray builtinFileKey();
