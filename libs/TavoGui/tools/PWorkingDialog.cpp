#include "TavoGui/tools/PWorkingDialog.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>

PWorkingDialog::PWorkingDialog(QWidget *parent) : QDialog(parent)
{
    setupUi();
    const int parentHalf = parent ? parent->width() / 2 : 0;
    const QScreen *s = screen();
    const int screenQuarter = s ? s->geometry().width() / 4 : 0;
    m_text->setMinimumWidth(qMax(parentHalf, screenQuarter));
}

PWorkingDialog::~PWorkingDialog() = default;

void PWorkingDialog::setupUi()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("DWorkingDialog"));
    resize(397, 106);
    QSizePolicy policy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    policy.setHeightForWidth(sizePolicy().hasHeightForWidth());
    setSizePolicy(policy);

    m_gridLayout = new QGridLayout(this);
    m_gridLayout->setObjectName(QStringLiteral("gridLayout"));
    m_gridLayout->setSizeConstraint(QLayout::SetNoConstraint);

    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("text"));
    m_text->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_text->setWordWrap(true);
    m_gridLayout->addWidget(m_text, 0, 0, 1, 2);

    m_spacer = new QSpacerItem(0, 8, QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_gridLayout->addItem(m_spacer, 1, 0, 1, 1);

    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("bar"));
    m_bar->setValue(24);
    m_gridLayout->addWidget(m_bar, 2, 0, 1, 2);

    m_cancel = new QPushButton(this);
    m_cancel->setObjectName(QStringLiteral("cancel"));
    m_cancel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_cancel->setText(QCoreApplication::translate("DWorkingDialog", "Abbruch"));
    m_gridLayout->addWidget(m_cancel, 3, 1, 1, 1);

    QMetaObject::connectSlotsByName(this);
}

void PWorkingDialog::on_cancel_clicked()
{
    m_cancelled = true;
}

void PWorkingDialog::reject()
{
    if (m_cancel->isEnabled())
        QDialog::reject();
}
