#pragma once
// A translucent overlay laid over an editor widget while a long operation
// runs: it darkens the widget, shows a rounded panel with a text and a
// progress bar in its centre, lets mouse events through and follows the
// widget's size. LegacyShowAndWait turns a poll function into a blocking
// wait that keeps the editor's events (except user input) and queued tick
// functions running. UI thread only.

#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class QFrame;
class QLabel;
class QProgressBar;

namespace VqToolsFramework
{
    class ProgressShield : public QWidget
    {
        Q_OBJECT
    public:
        //! The parent is required; the shield is not shown until its creator shows it.
        explicit ProgressShield(QWidget* parent);
        ~ProgressShield() override;

        //! Polls isDone(current, max) until it answers true; shows a shield over the parent, with
        //! the label and the values isDone leaves, once the wait has lasted longer than delayMs.
        static void LegacyShowAndWait(QWidget* parent, const QString& label, const std::function<bool(int& current, int& max)>& isDone,
                                      int delayMs);

        QLabel* Label() const { return m_label; }
        QProgressBar* ProgressBar() const { return m_progressBar; }

    public slots:
        void setProgress(int current, int max, const QString& label);
        void UpdateGeometry();

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override;

    private:
        void BuildForm();

        //! The parent and every widget above it: a move of any of them moves the parent on the screen.
        std::vector<QPointer<QWidget>> m_watched;
        QFrame* m_frame = nullptr;
        QLabel* m_label = nullptr;
        QProgressBar* m_progressBar = nullptr;
    };
} // namespace VqToolsFramework
