#include "TavoCore/mzcom/mzComException.h"
#include "TavoCore/mzcom/mzComObject.h"
#include "TavoCore/mzcom/mzComServerState.h"

#include <gtest/gtest.h>

#include <thread>

namespace {
QString text(mzIException *e, const char *sep)
{
    return mzComExceptionText(e, mzComStringC(sep)).toQString();
}
} // namespace

TEST(mzComException, FieldsChainAndText)
{
    mzComPtrT<mzIException> a = mzComCreateException(mzComStringC("Invoke"), mzComStringC("Call on NULL object"));
    mzComStringC s, d;
    a->source(s);
    a->description(d);
    EXPECT_EQ(s.toQString(), QStringLiteral("Invoke"));
    EXPECT_EQ(d.toQString(), QStringLiteral("Call on NULL object"));

    EXPECT_EQ(a->setInnerException(nullptr), 0u);
    mzComPtrT<mzIException> inner;
    a->getInnerException(inner);
    EXPECT_FALSE(inner);

    mzComPtrT<mzIException> b = mzComCreateException(mzComStringC("B"), mzComStringC("b"));
    mzComPtrT<mzIException> c = mzComCreateException(mzComStringC("C"), mzComStringC("c"));
    a->setInnerException(b.get());
    a->setInnerException(c.get());
    EXPECT_EQ(text(a.get(), "|"), QStringLiteral("|Invoke|Call on NULL object|B|b|C|c"));
    EXPECT_EQ(text(c.get(), ", "), QStringLiteral(", C, c"));
    EXPECT_TRUE(text(nullptr, "\n").isEmpty());
    a->setInnerException(a.get()); // no ring
    EXPECT_EQ(text(a.get(), "|"), QStringLiteral("|Invoke|Call on NULL object|B|b|C|c"));

    mzComPtrC out;
    EXPECT_EQ(a->queryInterface(mzIIDS("mzIDispatch"), out), 1u);
    EXPECT_FALSE(out);
}

TEST(mzComException, LastErrorIsPerThreadAndClearedAtServerStop)
{
    mzComClearLastError();
    mzComStringC t;
    EXPECT_FALSE(mzComGetLastErrorText(t));
    EXPECT_TRUE(t.isEmpty());

    mzComSetLastError(mzComStringC("Dispatch Call"), mzComStringC("Empty Object"));
    EXPECT_TRUE(mzComGetLastErrorText(t));
    EXPECT_EQ(t.toQString(), QStringLiteral("\nDispatch Call\nEmpty Object"));

    bool otherHad = true;
    std::thread([&otherHad] {
        mzComStringC x;
        otherHad = mzComGetLastErrorText(x);
        mzComSetLastError(mzComStringC("T"), mzComStringC("t"));
    }).join();
    EXPECT_FALSE(otherHad);
    EXPECT_TRUE(mzComGetLastErrorText(t));
    EXPECT_EQ(t.toQString(), QStringLiteral("\nDispatch Call\nEmpty Object"));

    // The engine starts the server; stopping it clears every thread's last
    // exception, and the test starts it again.
    mzComPtrT<mzIComEngine> engine;
    mzComGetEngine(engine);
    ASSERT_EQ(mzComServerStateValue(), 2);
    mzComFireServerStop(mzComProcessServerState());
    EXPECT_FALSE(mzComGetLastError());
    mzComFireServerStart(mzComProcessServerState());
}
