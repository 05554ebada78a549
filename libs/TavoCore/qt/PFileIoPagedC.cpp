#include "TavoCore/qt/PFileIoPagedC.h"

#include "TavoCore/qt/PLittleEndian.h"
#include "TavoCore/qt/PStorageLog.h"

#include <QBuffer>
#include <QMap>
#include <QSet>

#include <climits>
#include <cstring>

MZCOM_LOG_CATEGORY(s_log, "tessaro.libs.TavoCore.qt.PStorageFile");

namespace {

// Capacities of the header of a new file.
constexpr int defaultOffsetTableMaxEntries = 10;
constexpr int defaultPageTableMaxEntries = 10;
// Bytes of an info page before its slices, and of one page-table entry.
constexpr int infoPageHeaderSize = 24;
constexpr int pageEntrySize = 14;

// A stream over the bytes of one page, for encoding and decoding info pages.
PRefPtr<PFileBinaryC> pageStream(QBuffer &buffer)
{
    return PRefPtr<PFileBinaryC>(new PFileBinaryC(PRefPtr<PFileIoBaseC>(new PFileIoC(&buffer, false))));
}

} // namespace

// ---------------------------------------------------------------------------
// Page records

bool PageTableItemC::loadPage(qint64 fileOffset, int size, int &storedId, PFileBinaryC *bin)
{
    const bool seeked = bin->io()->seekTo(fileOffset);
    // A page that lies wholly behind the end of the file was mapped but never
    // saved: its bytes are undefined and it carries no id to compare.
    QByteArray probe;
    const int idBytes = bin->io()->read(probe, 4);
    if (idBytes == 0) {
        storedId = -1;
        data = QByteArray(size, '\0');
        return seeked;
    }
    if (idBytes != 4) {
        MZCOM_LOG(s_log, mzComLogError, QStringLiteral("error reading page id at offset %1").arg(fileOffset));
        return false;
    }
    const char *cursor = probe.constData();
    storedId = PLittleEndian::takeInt32(cursor);
    const int n = bin->io()->read(data, size);
    if (n == -1) {
        MZCOM_LOG(s_log, mzComLogError,
                  QStringLiteral("error reading page at offset %1 with size %2").arg(fileOffset).arg(size));
        data.clear();
        return false;
    }
    if (n < size) // a short read: the file ends inside the page
        memset(data.data() + n, 0, size_t(size - n));
    return seeked;
}

bool PageTableItemC::savePage(qint64 fileOffset, PFileBinaryC *bin)
{
    if (!(flags & InfoPage))
        pageId = int(qChecksum(QByteArrayView(data)));
    const bool seeked = bin->io()->seekTo(fileOffset);
    if (!bin->writeInt32(pageId))
        return false;
    if (bin->io()->write(data) == -1)
        return false;
    return seeked;
}

PageCacheItemC::~PageCacheItemC()
{
    m_owner->unloadPage(m_pageNo);
}

// ---------------------------------------------------------------------------
// Construction

PFileIoPagedC::PFileIoPagedC(QIODevice *device, bool ownsDevice, int pageSize, int maxPagesInMemory)
    : m_pageSize(pageSize), m_pageCache(qMax(0, maxPagesInMemory))
{
    auto *inner = new PFileIoC(device, ownsDevice);
    m_fileStream = new PFileBinaryC(PRefPtr<PFileIoBaseC>(inner));
    // Every table entry occupies at least four bytes of the file.
    m_maxTableEntries = (device && device->isOpen() ? device->size() : 0) / 4 + 1;
    if (!inner->isEmpty()) {
        if (!readHeader())
            m_valid = false;
        else if (inner->openMode() & QIODevice::WriteOnly)
            ++m_counter;
    } else if (m_pageSize < minPageSize || m_pageSize > maxPageSize) {
        PSTORAGE_ERROR(s_log, QStringLiteral("%1: Invalid page size %2").arg(fileName()).arg(m_pageSize));
        m_valid = false;
    }
}

PFileIoPagedC::~PFileIoPagedC()
{
    PFileIoPagedC::close();
    m_pageCache.clear();
    m_fileStream.reset();
}

// ---------------------------------------------------------------------------
// Table codecs

bool PFileIoPagedC::readCount(const PRefPtr<PFileBinaryC> &bin, int &count)
{
    if (!bin->readInt32(count))
        return false;
    if (count > m_maxTableEntries) {
        PSTORAGE_ERROR(s_log, QStringLiteral("%1: Invalid table size %2").arg(fileName()).arg(count));
        return false;
    }
    return true;
}

bool PFileIoPagedC::writeOffsetTable(const PRefPtr<PFileBinaryC> &bin, const QList<OffsetTableItemC> &table,
                                     int start, int max)
{
    const int count = int(qMin<qint64>(max, table.size() - qint64(start)));
    if (!bin->writeInt32(count))
        return false;
    bool ok = true;
    for (int i = 0; i < count; ++i)
        ok = bin->writeInt32(table.at(start + i).pageNo) && ok;
    return ok;
}

bool PFileIoPagedC::readOffsetTable(const PRefPtr<PFileBinaryC> &bin, QList<OffsetTableItemC> &table)
{
    int count = 0;
    if (!readCount(bin, count))
        return false;
    bool ok = true;
    const bool trace = mzComLogEnabled(&s_log, mzComLogTrace);
    for (int i = 0; i < count; ++i) {
        int pageNo = 0;
        if (!bin->readInt32(pageNo)) {
            ok = false;
            continue;
        }
        if (trace)
            MZCOM_LOG(s_log, mzComLogTrace,
                      QStringLiteral("%1: Read offsettable entry (No: %2) (PageNo: %3)")
                          .arg(fileName())
                          .arg(table.size())
                          .arg(pageNo));
        table.append(OffsetTableItemC{pageNo});
    }
    return ok;
}

bool PFileIoPagedC::writePageTable(const PRefPtr<PFileBinaryC> &bin, const QList<PageTableItemC> &table, int start,
                                   int max)
{
    const int count = int(qMin<qint64>(max, table.size() - qint64(start)));
    if (!bin->writeInt32(count))
        return false;
    bool ok = true;
    for (int i = start; i < start + count; ++i) {
        const PageTableItemC &page = table.at(i);
        ok = bin->writeInt32(i) && ok;
        ok = bin->writeInt32(page.pageId) && ok;
        ok = bin->writeInt16(page.flags) && ok;
        ok = bin->writeInt32(0) && ok;
    }
    return ok;
}

bool PFileIoPagedC::readPageTable(const PRefPtr<PFileBinaryC> &bin, QList<PageTableItemC> &table)
{
    int count = 0;
    if (!readCount(bin, count))
        return false;
    bool ok = true;
    for (int i = 0; i < count; ++i) {
        int pageNo = 0;
        int pageId = 0;
        quint16 flags = 0;
        int reserved = 0;
        if (!(bin->readInt32(pageNo) && bin->readInt32(pageId) && bin->readUInt16(flags)
              && bin->readInt32(reserved))) {
            ok = false;
            continue;
        }
        if (pageNo < 0)
            continue;
        if (pageNo >= m_maxTableEntries) {
            PSTORAGE_ERROR(s_log, QStringLiteral("%1: Invalid page number %2").arg(fileName()).arg(pageNo));
            return false;
        }
        MZCOM_LOG(s_log, mzComLogTrace,
                  QStringLiteral("%1: Read pagetable entry (PageNo: %2) (PageId: %3) (Flags: %4)")
                      .arg(fileName())
                      .arg(pageNo)
                      .arg(pageId)
                      .arg(flags));
        // The table read may be the object's own page table or a scratch one.
        while (table.size() <= pageNo) {
            PageTableItemC placeholder;
            placeholder.flags = PageTableItemC::Free;
            table.append(placeholder);
        }
        table[pageNo].flags = flags;
        table[pageNo].pageId = pageId;
    }
    return ok;
}

// ---------------------------------------------------------------------------
// Header and info pages

void PFileIoPagedC::computeDataStart()
{
    const qint64 start = 14 * qint64(m_pageTableMaxEntries) + 4 * qint64(m_offsetTableMaxEntries) + 36;
    m_dataStart = start > INT_MAX || start < 0 ? INT_MAX : int(start);
}

qint64 PFileIoPagedC::pageFileOffset(int pageNo) const
{
    return m_dataStart + qint64(pageNo) * (qint64(m_pageSize) + 4);
}

bool PFileIoPagedC::readHeader()
{
    const QString name = fileName();
    const PRefPtr<PFileBinaryC> &bin = m_fileStream;
    int firstInfoPage = -1;
    auto fail = [&name](const char *what) {
        PSTORAGE_ERROR(s_log, QStringLiteral("%1: %2").arg(name, QLatin1String(what)));
        return false;
    };
    bool ok = [&]() {
        bin->io()->seekTo(0);
        quint32 magic = 0;
        if (!bin->readUInt32(magic) || (magic != quint32(headerMagic) && magic != quint32(headerMagicIncomplete)))
            return fail("Invalid magic number in header of paged file");
        if (magic == quint32(headerMagicIncomplete))
            return fail("Invalid magic number in header of paged file. Header Incomplete");
        if (!bin->readInt32(m_version) || m_version > 1)
            return fail("Invalid version of paged file");
        if (!bin->readInt32(m_counter))
            return fail("Error reading header (counter)");
        if (!bin->readInt32(m_pageSize))
            return fail("Error reading header (pageSize)");
        if (m_pageSize < minPageSize || m_pageSize > maxPageSize)
            return fail("Invalid page size in header of paged file");
        if (!bin->readInt32(firstInfoPage))
            return fail("Error reading header (infoPage)");
        if (!bin->readInt32(m_offsetTableMaxEntries) || m_offsetTableMaxEntries < 0
            || m_offsetTableMaxEntries > m_maxTableEntries)
            return fail("Error reading header (offsetTableMaxEntries)");
        if (!readOffsetTable(bin, m_offsetTable))
            return fail("Error reading header (offsetTable)");
        if (!bin->readInt32(m_pageTableMaxEntries) || m_pageTableMaxEntries < 0
            || m_pageTableMaxEntries > m_maxTableEntries)
            return fail("Error reading header (pageTableMaxEntries)");
        if (!readPageTable(bin, m_pageTable))
            return fail("Error reading header (pageTable)");
        return true;
    }();
    computeDataStart();

    if (ok && firstInfoPage != -1) {
        // A damaged chain may lead back to a page already read.
        QSet<int> visited;
        for (int p = firstInfoPage; p != -1;) {
            if (visited.contains(p)) {
                PSTORAGE_ERROR(s_log, QStringLiteral("%1: Info page %2 is chained twice").arg(name).arg(p));
                ok = false;
                break;
            }
            visited.insert(p);
            int next = -1;
            if (!readInfoPage(p, next)) {
                ok = false;
                break;
            }
            p = next;
        }
    }

    rebuildFreeList();
    MZCOM_LOG(s_log, mzComLogInfo, QStringLiteral("%1: Size of offset table: %2").arg(name).arg(m_offsetTable.size()));
    MZCOM_LOG(s_log, mzComLogInfo, QStringLiteral("%1: Size of page table: %2").arg(name).arg(m_pageTable.size()));
    MZCOM_LOG(s_log, mzComLogInfo, QStringLiteral("%1: Number of free pages: %2").arg(name).arg(m_freePages.size()));
    return ok;
}

bool PFileIoPagedC::writeHeader(int infoPageNo)
{
    const QString name = fileName();
    const PRefPtr<PFileBinaryC> &bin = m_fileStream;
    auto fail = [&name](const char *what) {
        PSTORAGE_ERROR(s_log, QStringLiteral("%1: %2").arg(name, QLatin1String(what)));
        return false;
    };
    if (!bin->io()->seekTo(0))
        return fail("Error seeking to start");
    if (!bin->writeInt32(headerMagicIncomplete))
        return fail("Error writing header (MagicNumber)");
    if (!bin->writeInt32(m_version))
        return fail("Error writing header (version)");
    if (!bin->writeInt32(m_counter))
        return fail("Error writing header (counter)");
    if (!bin->writeInt32(m_pageSize))
        return fail("Error writing header (pageSize)");
    if (!bin->writeInt32(infoPageNo))
        return fail("Error writing header (infoPageNo)");
    if (!bin->writeInt32(m_offsetTableMaxEntries))
        return fail("Error writing header (offsetTableMaxEntries)");
    if (!writeOffsetTable(bin, m_offsetTable, 0, m_offsetTableMaxEntries))
        return fail("Error writing header (offsetTable)");
    if (!bin->writeInt32(m_pageTableMaxEntries))
        return fail("Error writing header (pageTableMaxEntries)");
    if (!writePageTable(bin, m_pageTable, 0, m_pageTableMaxEntries))
        return fail("Error writing header (pageTable)");
    bin->io()->seekTo(0);
    return bin->writeInt32(headerMagic);
}

bool PFileIoPagedC::readInfoPage(int pageNo, int &nextPageNo)
{
    const QString name = fileName();
    nextPageNo = -1;
    if (pageNo < 0 || pageNo >= m_maxTableEntries) {
        PSTORAGE_ERROR(s_log, QStringLiteral("%1: Invalid page number %2").arg(name).arg(pageNo));
        return false;
    }
    MZCOM_LOG(s_log, mzComLogTrace, QStringLiteral("%1: Read info page %2").arg(name).arg(pageNo));
    ensurePageCount(pageNo + 1);
    if (!readPageIntoMemory(pageNo))
        return false;

    bool ok;
    {
        // Reading the slices may grow the page table: decode a shared copy of
        // the bytes, not the entry itself.
        QByteArray bytes = m_pageTable.at(pageNo).data;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        const PRefPtr<PFileBinaryC> bin = pageStream(buffer);
        bin->io()->seekTo(0);
        auto fail = [&name](const QString &what) {
            PSTORAGE_ERROR(s_log, QStringLiteral("%1: %2").arg(name, what));
            return false;
        };
        ok = [&]() {
            quint32 magic = 0;
            int unused = 0;
            if (!bin->readUInt32(magic) || magic != infoPageMagic)
                return fail(QStringLiteral("Invalid magic number in info page %1").arg(pageNo));
            if (!bin->readInt32(nextPageNo))
                return fail(QStringLiteral("Error reading page header (infoPage)"));
            if (!bin->readInt32(unused))
                return fail(QStringLiteral("Error reading page header (offsetTableMaxSize)"));
            if (!readOffsetTable(bin, m_offsetTable))
                return fail(QStringLiteral("Error reading page header (offsetTable)"));
            if (!bin->readInt32(unused))
                return fail(QStringLiteral("Error reading page header (pageTableMaxSize)"));
            if (!readPageTable(bin, m_pageTable))
                return fail(QStringLiteral("Error reading page header (pageTable)"));
            return true;
        }();
    }
    // The next flush that writes frees the page and writes the tables anew.
    PageTableItemC &page = m_pageTable[pageNo];
    page.data = QByteArray();
    page.requestFree = true;
    page.flags |= PageTableItemC::InfoPage;
    return ok;
}

bool PFileIoPagedC::createInfoPage(int pageNo, int nextPageNo, int offsetStart, int maxOffsetEntries, int pageStart,
                                   int maxPageEntries)
{
    if (!ensurePageInMemory(pageNo))
        return false;
    PageTableItemC &page = m_pageTable[pageNo];
    page.dirty = true;
    page.flags = quint16((page.flags & ~PageTableItemC::Free) | PageTableItemC::InfoPage);
    page.pageId = m_counter;
    if (page.data.size() != m_pageSize) // dropped again by a cache without room
        return false;

    const QString name = fileName();
    QBuffer buffer(&page.data);
    buffer.open(QIODevice::ReadWrite);
    const PRefPtr<PFileBinaryC> bin = pageStream(buffer);
    bin->io()->seekTo(0);
    auto fail = [&name](const char *what) {
        PSTORAGE_ERROR(s_log, QStringLiteral("%1: %2").arg(name, QLatin1String(what)));
        return false;
    };
    if (!bin->writeInt32(int(infoPageMagic)))
        return fail("Error writing page header (MagicNumber)");
    if (!bin->writeInt32(nextPageNo))
        return fail("Error writing page header (nextPageNo)");
    if (!bin->writeInt32(maxOffsetEntries) || !writeOffsetTable(bin, m_offsetTable, offsetStart, maxOffsetEntries))
        return fail("Error writing page header (maxOffsetEntries)");
    if (!bin->writeInt32(maxPageEntries) || !writePageTable(bin, m_pageTable, pageStart, maxPageEntries))
        return fail("Error writing page header (maxPageEntries)");
    // The buffer must not have grown beyond the page.
    return page.data.size() == m_pageSize;
}

// ---------------------------------------------------------------------------
// Page management

void PFileIoPagedC::setInvalid()
{
    PRecursiveMutexLocker locker(&m_lock);
    m_valid = false;
}

void PFileIoPagedC::insertIntoCache(int pageNo)
{
    // Replacing an item would unload the page it stands for.
    if (m_pageCache.contains(pageNo))
        m_pageCache.object(pageNo);
    else
        m_pageCache.insert(pageNo, new PageCacheItemC(this, pageNo), 1);
}

int PFileIoPagedC::getPageByOffset(qint64 offset, bool forWrite)
{
    const qint64 index = offset >= 0 ? offset / m_pageSize : -1;
    if (offset < 0 || offset > maxOffset || index > INT_MAX) {
        PSTORAGE_ERROR(s_log, QStringLiteral("%1: Invalid offset: %2").arg(fileName()).arg(offset));
        return -1;
    }
    const int i = int(index);
    if (m_offsetTable.size() <= i)
        m_offsetTable.resize(i + 1);

    bool isNew = false;
    int p = m_offsetTable.at(i).pageNo;
    if (p == -1) {
        p = findNextFreePage();
        m_offsetTable[i].pageNo = p;
        isNew = true;
    } else if (p < 0 || p >= m_pageTable.size()) {
        p = -1;
    } else if (m_pageTable.at(p).flags & PageTableItemC::Free) {
        // Take the page back into use; it must not be handed out again.
        m_pageTable[p].flags &= quint16(~PageTableItemC::Free);
        m_freePages.removeOne(p);
        m_pageCache.remove(p);
        MZCOM_LOG(s_log, mzComLogWarn, QStringLiteral("%1: Assigned page was marked as free").arg(fileName()));
    }
    if (p == -1) {
        PSTORAGE_ERROR(s_log, QStringLiteral("%1: Can't get free page").arg(fileName()));
        return -1;
    }

    if (!(isNew ? ensurePageInMemory(p) : readPageIntoMemory(p)))
        return -1;
    m_pageCache.object(p); // most recently used

    if (!forWrite)
        return p;
    if (isNew) {
        m_pageTable[p].dirty = true;
        m_pageTable[p].pageId = m_counter;
        return p;
    }
    if (m_pageTable.at(p).dirty)
        return p;

    // The page is saved and may be in use by the header on disk: change a
    // copy in a page that the header on disk does not use.
    const int q = findNextFreePage();
    if (q == -1)
        return -1;
    PageTableItemC &copy = m_pageTable[q];
    PageTableItemC &original = m_pageTable[p];
    copy.data = original.data; // shared until written
    copy.dirty = true;
    copy.pageId = m_counter;
    m_offsetTable[i].pageNo = q;
    original.data = QByteArray();
    original.requestFree = true;
    m_pageCache.remove(p);
    // Copies go through the cache as well, so that the pages in memory stay
    // bounded: an evicted copy is saved into its own page, which the header
    // on disk does not use.
    insertIntoCache(q);
    if (m_pageTable.at(q).data.isEmpty())
        PSTORAGE_ERROR(s_log, QStringLiteral("%1: Copy of page %2 is empty").arg(fileName()).arg(q));
    return q;
}

int PFileIoPagedC::findNextFreePage()
{
    int pageNo;
    if (m_freePages.isEmpty()) {
        m_pageTable.append(PageTableItemC());
        pageNo = int(m_pageTable.size() - 1);
    } else {
        pageNo = m_freePages.takeFirst();
    }
    if (pageNo < 0 || pageNo >= m_pageTable.size()) {
        PSTORAGE_ERROR(s_log, QStringLiteral("%1: Invalid page number: %2").arg(fileName()).arg(pageNo));
        return -1;
    }
    m_pageTable[pageNo].flags &= quint16(~(PageTableItemC::Free | PageTableItemC::InfoPage));
    return pageNo;
}

bool PFileIoPagedC::readPageIntoMemory(int pageNo)
{
    if (!m_pageTable.at(pageNo).data.isEmpty())
        return true;
    int storedId = -1;
    if (!m_pageTable[pageNo].loadPage(pageFileOffset(pageNo), m_pageSize, storedId, m_fileStream.data()))
        return false;
    insertIntoCache(pageNo);
    const int expected = m_pageTable.at(pageNo).pageId;
    if (expected == -1 || expected == storedId)
        return true;
    m_pageIdError = true;
    MZCOM_LOG(s_log, mzComLogDebug,
              QStringLiteral("%1: Page %2: Invalid PageId %3, Expected %4")
                  .arg(fileName())
                  .arg(pageNo)
                  .arg(storedId)
                  .arg(expected));
    return false;
}

bool PFileIoPagedC::ensurePageInMemory(int pageNo)
{
    if (m_pageTable.at(pageNo).data.isEmpty())
        m_pageTable[pageNo].data = QByteArray(m_pageSize, '\0');
    insertIntoCache(pageNo);
    return true;
}

void PFileIoPagedC::ensurePageCount(int n)
{
    PageTableItemC placeholder;
    placeholder.flags = PageTableItemC::Free;
    while (m_pageTable.size() < n)
        m_pageTable.append(placeholder);
}

bool PFileIoPagedC::saveDirtyPage(int pageNo)
{
    PageTableItemC &page = m_pageTable[pageNo];
    MZCOM_LOG(s_log, mzComLogTrace,
              QStringLiteral("(%1) Save page %2: (PageId: %3)").arg(fileName()).arg(pageNo).arg(page.pageId));
    const bool ok = page.savePage(pageFileOffset(pageNo), m_fileStream.data());
    page.dirty = false;
    m_modified = true;
    return ok;
}

void PFileIoPagedC::unloadPage(int pageNo)
{
    if (pageNo < 0 || pageNo >= m_pageTable.size())
        return;
    if (m_pageTable.at(pageNo).dirty && !saveDirtyPage(pageNo))
        setInvalid();
    m_pageTable[pageNo].data = QByteArray();
}

int PFileIoPagedC::writeDirtyPages()
{
    int count = 0;
    for (int p = 0; p < m_pageTable.size(); ++p) {
        if (!m_pageTable.at(p).dirty)
            continue;
        if (!saveDirtyPage(p))
            return -1;
        ++count;
    }
    return count;
}

void PFileIoPagedC::rebuildFreeList()
{
    m_freePages.clear();
    for (int p = 0; p < m_pageTable.size(); ++p)
        if (m_pageTable.at(p).flags & PageTableItemC::Free)
            m_freePages.append(p);
}

void PFileIoPagedC::requestFreeInfoPages()
{
    for (int p : std::as_const(m_infoPages))
        if (p >= 0 && p < m_pageTable.size())
            m_pageTable[p].requestFree = true;
    m_infoPages.clear();
}

void PFileIoPagedC::releaseRequestedPages()
{
    for (PageTableItemC &page : m_pageTable) {
        if (!page.requestFree)
            continue;
        page.dirty = false;
        page.data = QByteArray();
        page.flags |= PageTableItemC::Free;
        page.requestFree = false;
    }
}

int PFileIoPagedC::createInfoPages()
{
    // Spill the entries beyond the header's capacity into a chain of info
    // pages. The tables may grow while pages are allocated, so their sizes
    // are taken afresh for every page planned.
    QList<InfoPagePlan> plans;
    int a = m_offsetTableMaxEntries;
    int b = m_pageTableMaxEntries;
    while (a < m_offsetTable.size() || b < m_pageTable.size()) {
        const int so = int(m_offsetTable.size());
        const int sp = int(m_pageTable.size());
        const int e = a >= so ? 0 : qMin((m_pageSize - infoPageHeaderSize) / 4, so);
        const int h = b >= sp ? 0 : qMin((m_pageSize - infoPageHeaderSize - 4 * e) / pageEntrySize, sp);
        const int p = findNextFreePage();
        if (p == -1) {
            PSTORAGE_ERROR(s_log, QStringLiteral("%1: Can't find free info page").arg(fileName()));
            return -2;
        }
        ensurePageInMemory(p);
        PageTableItemC &page = m_pageTable[p];
        page.pageId = m_counter;
        page.dirty = true;
        page.flags = quint16((page.flags & ~PageTableItemC::Free) | PageTableItemC::InfoPage);
        MZCOM_LOG(s_log, mzComLogTrace, QStringLiteral("%1: New info page %2").arg(fileName()).arg(p));
        m_infoPages.append(p);
        plans.append({p, a, e, b, h});
        a += e;
        b += h;
    }
    for (int k = 0; k < plans.size(); ++k) {
        const InfoPagePlan &plan = plans.at(k);
        const int next = k + 1 < plans.size() ? plans.at(k + 1).pageNo : -1;
        if (!createInfoPage(plan.pageNo, next, plan.offsetStart, plan.maxOffsetEntries, plan.pageStart,
                            plan.maxPageEntries))
            return -2;
    }
    return plans.isEmpty() ? -1 : plans.first().pageNo;
}

int PFileIoPagedC::readFromPage(int pageNo, qint64 pos, QByteArray &data, int dataOffset, int len)
{
    const int o = int(pos % m_pageSize);
    len = qMin(len, m_pageSize - o);
    const QByteArray &page = m_pageTable.at(pageNo).data;
    if (page.size() < o + len)
        return -1;
    if (data.size() < dataOffset + len)
        data.resize(dataOffset + len);
    memcpy(data.data() + dataOffset, page.constData() + o, size_t(len));
    return len;
}

int PFileIoPagedC::writeToPage(int pageNo, const QByteArray &data, int dataOffset, int len)
{
    const int o = int(m_position % m_pageSize);
    len = qMin(len, m_pageSize - o);
    QByteArray &page = m_pageTable[pageNo].data;
    if (page.size() < o + len)
        return -1;
    memcpy(page.data() + o, data.constData() + dataOffset, size_t(len));
    return len;
}

// ---------------------------------------------------------------------------
// The stream

int PFileIoPagedC::write(const QByteArray &data)
{
    PRecursiveMutexLocker locker(&m_lock);
    if (!isValid())
        return -1;
    int done = 0;
    while (done < data.size()) {
        const int p = getPageByOffset(m_position, true);
        if (p == -1) {
            setInvalid();
            return -1;
        }
        const int n = writeToPage(p, data, done, int(data.size()) - done);
        if (n <= 0) {
            setInvalid();
            return -1;
        }
        m_position += n;
        done += n;
    }
    return int(data.size());
}

int PFileIoPagedC::read(QByteArray &data, int len)
{
    if (!isValid())
        return -1;
    int done = 0;
    while (done < len) {
        const int p = getPageByOffset(m_position, false);
        if (p == -1) {
            setInvalid();
            return -1;
        }
        const int n = readFromPage(p, m_position, data, done, len - done);
        if (n <= 0) {
            setInvalid();
            return -1;
        }
        m_position += n;
        done += n;
    }
    return done;
}

bool PFileIoPagedC::flush()
{
    if (!isValid())
        return false;
    const int saved = writeDirtyPages();
    if (saved == -1) {
        setInvalid();
        return false;
    }
    if (saved == 0 && !m_modified)
        return true;

    // The previous header's info pages and the pages replaced by copies
    // become free in memory; they can be allocated only after this flush.
    requestFreeInfoPages();
    releaseRequestedPages();
    const int first = createInfoPages();
    bool result;
    if (first == -2 || writeDirtyPages() == -1 || !writeHeader(first)) {
        setInvalid();
        result = false;
    } else {
        result = m_fileStream->io()->flush();
    }
    rebuildFreeList();
    ++m_counter;
    m_modified = false;
    debug();
    return result;
}

bool PFileIoPagedC::close()
{
    PFileIoBaseC *inner = m_fileStream ? m_fileStream->io() : nullptr;
    if (!inner)
        return true;
    const bool result = (inner->openMode() & QIODevice::WriteOnly) ? flush() : true;
    inner->close();
    m_offsetTable.clear();
    m_pageTable.clear();
    m_pageCache.clear(); // the unloads find no pages any more
    m_freePages.clear();
    m_infoPages.clear();
    return result;
}

bool PFileIoPagedC::seekTo(qint64 pos)
{
    PRecursiveMutexLocker locker(&m_lock);
    m_position = pos;
    return true;
}

qint64 PFileIoPagedC::pos()
{
    PRecursiveMutexLocker locker(&m_lock);
    return m_position;
}

bool PFileIoPagedC::isEmpty()
{
    PRecursiveMutexLocker locker(&m_lock);
    if (!isValid())
        return false;
    return m_offsetTable.isEmpty();
}

QIODevice::OpenMode PFileIoPagedC::openMode()
{
    return m_fileStream->io()->openMode();
}

bool PFileIoPagedC::isValid()
{
    if (!m_fileStream->io()->isValid())
        return false;
    PRecursiveMutexLocker locker(&m_lock);
    return m_valid;
}

bool PFileIoPagedC::hasPageIdErrors()
{
    if (m_fileStream->io()->hasPageIdErrors())
        return true;
    PRecursiveMutexLocker locker(&m_lock);
    return m_pageIdError;
}

QString PFileIoPagedC::fileName()
{
    return m_fileStream->io()->fileName();
}

void PFileIoPagedC::debug()
{
    if (!mzComLogEnabled(&s_log, mzComLogDebug))
        return;
    const QString name = fileName();
    auto log = [](int level, const QString &text) { MZCOM_LOG(s_log, level, text); };
    log(mzComLogDebug, QStringLiteral("%1: Begin Debug").arg(name));
    log(mzComLogDebug, QStringLiteral("%1: IsValid: %2").arg(name).arg(int(isValid())));
    log(mzComLogDebug, QStringLiteral("%1: Offset: %2").arg(name).arg(m_position));
    log(mzComLogDebug, QStringLiteral("%1: Version: %2").arg(name).arg(m_version));
    log(mzComLogDebug, QStringLiteral("%1: Counter: %2").arg(name).arg(m_counter));
    if (!mzComLogEnabled(&s_log, mzComLogTrace))
        return;

    log(mzComLogTrace, QStringLiteral("%1: Offsettable: (Entries: %2)").arg(name).arg(m_offsetTable.size()));
    QMap<int, QStringList> mappedFrom;
    for (int i = 0; i < m_offsetTable.size(); ++i) {
        const int p = m_offsetTable.at(i).pageNo;
        log(mzComLogTrace, QStringLiteral("%1: (No: %2) (PageNo: %3)").arg(name).arg(i).arg(p));
        mappedFrom[p].append(QString::number(i));
    }
    log(mzComLogTrace, QStringLiteral("%1: Pagetable: (Entries: %2)").arg(name).arg(m_pageTable.size()));
    QMap<int, int> unusedById;
    for (int p = 0; p < m_pageTable.size(); ++p) {
        const PageTableItemC &page = m_pageTable.at(p);
        const QStringList from = mappedFrom.value(p);
        log(mzComLogTrace, QStringLiteral("%1: (PageNo: %2) (PageId: %3) (Flags: %4) (RequestFree: %5) "
                                          "(Dirty: %6) (OffsetTab: %7)")
                               .arg(name)
                               .arg(p)
                               .arg(page.pageId)
                               .arg(page.flags)
                               .arg(int(page.requestFree))
                               .arg(int(page.dirty))
                               .arg(from.join(u',')));
        if (from.isEmpty() && !(page.flags & PageTableItemC::Free) && !page.requestFree)
            ++unusedById[page.pageId];
    }
    int unused = 0;
    for (int n : std::as_const(unusedById))
        unused += n;
    log(mzComLogTrace, QStringLiteral("%1: unused Pages: (count: %2)").arg(name).arg(unused));
    for (auto it = unusedById.cbegin(); it != unusedById.cend(); ++it)
        log(mzComLogTrace,
            QStringLiteral("%1: (PageId: %2) (UnusedCount: %3)").arg(name).arg(it.key()).arg(it.value()));
    log(mzComLogTrace, QStringLiteral("%1: Free Pages: (Entries: %2)").arg(name).arg(m_freePages.size()));
    for (int p : std::as_const(m_freePages))
        log(mzComLogTrace, QStringLiteral("%1: free Page: (PageNo: %2)").arg(name).arg(p));
}
