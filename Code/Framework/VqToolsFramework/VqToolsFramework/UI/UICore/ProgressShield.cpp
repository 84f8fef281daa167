#include <VqToolsFramework/UI/UICore/ProgressShield.h>

#include <VqCore/Component/TickBus.h>
#include <VqCore/Debug/Report.h>

#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>

namespace VqToolsFramework
{
    namespace
    {
        //! One turn of the wait: pending events but no user input, for at most 16 ms, then queued tick functions.
        void ProcessOnce()
        {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents, 16);
            if (VQ::TickBus::GetContext(false))
            {
                VQ::TickBus::ExecuteQueuedEvents();
            }
        }
    } // namespace

    ProgressShield::ProgressShield(QWidget* parent)
        : QWidget(parent, Qt::ToolTip | Qt::BypassWindowManagerHint | Qt::FramelessWindowHint)
    {
        if (!parent || !parentWidget())
        {
            VQ_Assert(false, "There must be a parent.");
            return;
        }
        BuildForm();
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        UpdateGeometry();
        // The shield is a window of its own: it follows the parent's place on the screen, which changes when the
        // parent or any widget above it moves or is resized.
        for (QWidget* watched = parentWidget(); watched; watched = watched->isWindow() ? nullptr : watched->parentWidget())
        {
            watched->installEventFilter(this);
            m_watched.emplace_back(watched);
        }
        m_label->setText(tr("Loading..."));
        m_label->show();
        m_progressBar->setMaximum(0);
        m_progressBar->setValue(0);
        UpdateGeometry();
    }

    ProgressShield::~ProgressShield()
    {
        for (const QPointer<QWidget>& watched : m_watched)
        {
            if (watched)
            {
                watched->removeEventFilter(this);
            }
        }
    }

    void ProgressShield::BuildForm()
    {
        setObjectName("progressShield");
        resize(642, 484);
        setWindowTitle(QCoreApplication::translate("progressShield", "Form"));
        setStyleSheet("QWidget #progressShield { background-color:qlineargradient(spread:reflect, x1:0, y1:0, x2:0, y2:1, stop:0 rgba(0, 0, 0, 50), "
                      "stop:1 rgba(0, 0, 0, 90));  }\n\nQLabel\n{\ncolor:rgba(0,0,0,255);\n}\n");

        auto* horizontalLayout = new QHBoxLayout(this);
        horizontalLayout->setObjectName("horizontalLayout");
        horizontalLayout->setContentsMargins(32, -1, 32, -1);
        auto* verticalLayout = new QVBoxLayout();
        verticalLayout->setObjectName("verticalLayout");
        verticalLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));

        m_frame = new QFrame(this);
        m_frame->setObjectName("frame");
        m_frame->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
        m_frame->setFrameShape(QFrame::StyledPanel);
        m_frame->setFrameShadow(QFrame::Raised);
        m_frame->setStyleSheet("QFrame#frame \n{\nbackground-color: rgba(255, 255, 255,128);\nborder: 2px solid white;\nborder-radius: 10px;\n}");
        auto* gridLayout = new QGridLayout(m_frame);
        gridLayout->setObjectName("gridLayout");

        m_label = new QLabel(m_frame);
        m_label->setObjectName("progressLabel");
        m_label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
        m_label->setStyleSheet("");
        m_label->setAlignment(Qt::AlignCenter);
        m_label->setText(QCoreApplication::translate("progressShield", "Loading..."));
        gridLayout->addWidget(m_label, 0, 0);

        m_progressBar = new QProgressBar(m_frame);
        m_progressBar->setObjectName("progressBar");
        m_progressBar->setRange(0, 100);
        m_progressBar->setValue(0);
        m_progressBar->setAlignment(Qt::AlignCenter);
        m_progressBar->setInvertedAppearance(false);
        gridLayout->addWidget(m_progressBar, 1, 0);

        verticalLayout->addWidget(m_frame);
        verticalLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
        horizontalLayout->addLayout(verticalLayout);
        QMetaObject::connectSlotsByName(this);
    }

    void ProgressShield::setProgress(int current, int max, const QString& label)
    {
        if (!m_label)
        {
            return;
        }
        m_label->setText(label);
        m_label->show();
        // A negative maximum is a total not known (yet), shown as a busy bar. Passed on as it is, it would drag the
        // bar's minimum below zero, where it would stay, skewing every later report's proportion.
        m_progressBar->setRange(0, std::max(max, 0));
        m_progressBar->setValue(current);
    }

    void ProgressShield::UpdateGeometry()
    {
        // The shield is a window of its own, placed in screen coordinates; the parent's geometry is in its own
        // parent's, which are the screen's only when the parent is a window itself.
        if (QWidget* parent = parentWidget())
        {
            setGeometry(QRect(parent->mapToGlobal(QPoint(0, 0)), parent->size()));
        }
    }

    bool ProgressShield::eventFilter(QObject* watched, QEvent* event)
    {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Move)
        {
            UpdateGeometry();
        }
        return QObject::eventFilter(watched, event);
    }

    void ProgressShield::LegacyShowAndWait(QWidget* parent, const QString& label, const std::function<bool(int&, int&)>& isDone, int delayMs)
    {
        // The events and queued functions run while waiting may destroy the parent, and with it its
        // children: the parent is watched, and the shield lives on the heap under a guarded pointer.
        const QPointer<QWidget> watchedParent(parent);
        const auto start = std::chrono::steady_clock::now();
        int current = 0;
        int max = 0;
        for (;;)
        {
            if (isDone(current, max))
            {
                return;
            }
            ProcessOnce();
            const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
            if (elapsed > delayMs)
            {
                break;
            }
        }

        QPointer<ProgressShield> shield = watchedParent ? new ProgressShield(watchedParent) : nullptr;
        current = 0;
        max = 0;
        if (shield)
        {
            shield->show();
        }
        while (!isDone(current, max))
        {
            if (shield)
            {
                shield->setProgress(current, max, label);
            }
            ProcessOnce();
        }
        delete shield.data();
    }
} // namespace VqToolsFramework
