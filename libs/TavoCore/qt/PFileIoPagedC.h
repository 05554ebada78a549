#pragma once
// The paged stream: one logical byte stream kept in fixed-size physical pages
// of a file, behind a header that maps logical to physical pages.
//
// File layout: a header area of dataStart bytes, then physical page p at
// dataStart + p * (pageSize + 4): a 4-byte page id followed by the page's
// bytes. The header holds the first entries of the offset table (logical page
// -> physical page) and of the page table (id and flags per physical page);
// entries beyond its capacity spill into info pages chained from the header.
//
// The header on disk stays consistent until the next header write: a flush
// saves changed data only into pages the header on disk does not use (saved
// pages are copied before they change), frees replaced pages only when it
// writes a new header, and writes the header last, bracketed by an
// "incomplete" magic number.

#include "TavoCore/qt/PFileIoC.h"

#include <QCache>
#include <QList>

class PFileIoPagedC;

// Entry of the offset table: the physical page of one logical page.
struct OffsetTableItemC {
    int pageNo = -1;
};

// Entry of the page table, one per physical page.
struct PageTableItemC {
    enum Flag : quint16 {
        Free = 1,     // the page holds nothing and may be allocated
        InfoPage = 2, // the page holds a slice of the tables
    };

    // Seeks to fileOffset and reads the stored page id and size bytes into
    // data. A short read is no error (the missing bytes are undefined).
    bool loadPage(qint64 fileOffset, int size, int &storedId, PFileBinaryC *bin);
    // A data page's id becomes the checksum of its bytes first.
    bool savePage(qint64 fileOffset, PFileBinaryC *bin);

    QByteArray data; // the page's bytes while in memory, else empty
    int pageId = -1; // -1: not known, nothing to check when loading
    quint16 flags = 0;
    bool requestFree = false; // no longer used: the next writing flush frees it
    bool dirty = false;       // data differs from the disk
};

// A page loaded through the page cache; dropping it unloads the page.
class PageCacheItemC
{
public:
    PageCacheItemC(PFileIoPagedC *owner, int pageNo) : m_owner(owner), m_pageNo(pageNo) {}
    ~PageCacheItemC();

private:
    Q_DISABLE_COPY(PageCacheItemC)
    PFileIoPagedC *m_owner;
    int m_pageNo;
};

class PFileIoPagedC : public PFileIoBaseC
{
public:
    // Magic numbers of the header (complete and being written) and of an
    // info page.
    static constexpr qint32 headerMagic = 311008;
    static constexpr qint32 headerMagicIncomplete = 311009;
    static constexpr quint32 infoPageMagic = 5112008;
    // Highest logical offset that may be mapped.
    static constexpr qint64 maxOffset = Q_INT64_C(1000000000000);
    // Page sizes outside these bounds are refused (a damaged header).
    static constexpr int minPageSize = 38;
    static constexpr int maxPageSize = 1 << 26;

    // A non-empty device is read (header and info pages); the object is
    // invalid when that fails. An empty one stands for a new file, of which
    // nothing is written before the first flush.
    PFileIoPagedC(QIODevice *device, bool ownsDevice, int pageSize, int maxPagesInMemory);
    ~PFileIoPagedC() override;

    int write(const QByteArray &data) override;
    int read(QByteArray &data, int len) override;
    bool flush() override;
    bool close() override;
    bool seekTo(qint64 pos) override;
    qint64 pos() override;
    bool isEmpty() override;
    QIODevice::OpenMode openMode() override;
    bool isValid() override;
    bool hasPageIdErrors() override;
    void debug() override;
    QString fileName() override;

    // State for inspection.
    int pageSize() const { return m_pageSize; }
    int counter() const { return m_counter; }
    int version() const { return m_version; }
    int dataStart() const { return m_dataStart; }
    const QList<OffsetTableItemC> &offsetTable() const { return m_offsetTable; }
    const QList<PageTableItemC> &pageTable() const { return m_pageTable; }
    const QList<int> &freePages() const { return m_freePages; }
    int pagesInCache() const { return int(m_pageCache.totalCost()); }

    // Table slices: a count, then the entries. A count of 0 or less means no
    // entries; a start beyond the table's end writes a negative count.
    bool readOffsetTable(const PRefPtr<PFileBinaryC> &bin, QList<OffsetTableItemC> &table);
    bool writeOffsetTable(const PRefPtr<PFileBinaryC> &bin, const QList<OffsetTableItemC> &table, int start,
                          int max);
    bool readPageTable(const PRefPtr<PFileBinaryC> &bin, QList<PageTableItemC> &table);
    bool writePageTable(const PRefPtr<PFileBinaryC> &bin, const QList<PageTableItemC> &table, int start, int max);

private:
    friend class PageCacheItemC;
    struct InfoPagePlan {
        int pageNo;
        int offsetStart;
        int maxOffsetEntries;
        int pageStart;
        int maxPageEntries;
    };

    // Format
    bool readHeader();
    bool writeHeader(int infoPageNo);
    bool readInfoPage(int pageNo, int &nextPageNo);
    bool createInfoPage(int pageNo, int nextPageNo, int offsetStart, int maxOffsetEntries, int pageStart,
                        int maxPageEntries);
    void computeDataStart();
    qint64 pageFileOffset(int pageNo) const;
    bool readCount(const PRefPtr<PFileBinaryC> &bin, int &count);

    // Page management
    int getPageByOffset(qint64 offset, bool forWrite);
    int findNextFreePage();
    bool readPageIntoMemory(int pageNo);
    bool ensurePageInMemory(int pageNo);
    void ensurePageCount(int n);
    void insertIntoCache(int pageNo);
    void unloadPage(int pageNo);
    bool saveDirtyPage(int pageNo);
    int writeDirtyPages();
    void rebuildFreeList();
    void requestFreeInfoPages();
    void releaseRequestedPages();
    int createInfoPages();
    int readFromPage(int pageNo, qint64 pos, QByteArray &data, int dataOffset, int len);
    int writeToPage(int pageNo, const QByteArray &data, int dataOffset, int len);
    void setInvalid();

    bool m_valid = true;
    bool m_pageIdError = false;
    bool m_modified = false;
    qint64 m_position = 0;
    int m_version = 1;
    int m_counter = 1;
    int m_pageSize;
    int m_dataStart = 216;
    int m_offsetTableMaxEntries = 10;
    int m_pageTableMaxEntries = 10;
    QList<OffsetTableItemC> m_offsetTable;
    QList<PageTableItemC> m_pageTable;
    QCache<int, PageCacheItemC> m_pageCache;
    QList<int> m_freePages;
    QList<int> m_infoPages;
    PRefPtr<PFileBinaryC> m_fileStream;
    // Bound for counts and page numbers read from the file: every entry
    // occupies bytes of the file, so no table can be longer than this.
    qint64 m_maxTableEntries = 0;
};
