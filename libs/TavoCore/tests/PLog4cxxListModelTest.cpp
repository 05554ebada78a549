#include "TavoCore/qt/PLog4cxxListModel.h"

#include "TavoCore/translate/ptranslate.h"

#include <gtest/gtest.h>

TEST(PLog4cxxListModel, TwelveTranslatedColumnsAndNoRows)
{
    PLog4cxxListModel *model = PLogAppenderManager::instance()->model();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(PLogAppenderManager::instance()->model(), model);
    EXPECT_EQ(PLogAppenderManager::instance()->recordCount(), 0);

    EXPECT_EQ(model->columnCount(), 12);
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_FALSE(model->canFetchMore(QModelIndex()));
    EXPECT_FALSE(model->data(model->index(0, 0)).isValid());
    EXPECT_FALSE(model->data(QModelIndex()).isValid());

    const char *titles[] = { "ID",        "Zeit",   "Hochauflösender Zähler", "Prozess ID", "Thread ID", "Loglevel",
                             "Loggername", "Klasse", "Methode",                "Dateiname",  "Zeile",     "Lognachricht" };
    for (int i = 0; i < 12; ++i) {
        const QString text = QString::fromUtf8(titles[i]);
        EXPECT_EQ(model->headerData(i, Qt::Horizontal).toString(), translateText(text, QStringLiteral("npordoscope")))
            << titles[i];
    }
    EXPECT_FALSE(model->headerData(12, Qt::Horizontal).isValid());
    EXPECT_FALSE(model->headerData(0, Qt::Vertical).isValid());
    EXPECT_FALSE(model->headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());

    model->setActive(true);
    EXPECT_TRUE(model->isActive());
    model->append();
    EXPECT_EQ(model->rowCount(), 0);
    model->setActive(false);
    EXPECT_FALSE(model->isActive());
}
