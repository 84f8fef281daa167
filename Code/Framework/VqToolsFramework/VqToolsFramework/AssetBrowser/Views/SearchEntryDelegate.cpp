/*
 * Paints search result rows, indenting the first column of those that are not sources and drawing
 * a branch picture there. The constructor loads the pictures; Init must run before any search text
 * can be marked, since it fetches the filter model that FilterText reads. For each indented row,
 * paint asks whether the rows directly above and below are sources, and ChooseBranch turns the
 * answers into one of four pictures.
 */
#include <VqToolsFramework/AssetBrowser/Views/SearchEntryDelegate.h>

#include <VqToolsFramework/AssetBrowser/AssetBrowserBus.h>
#include <VqToolsFramework/AssetBrowser/AssetBrowserFilterModel.h>
#include <VqToolsFramework/AssetBrowser/AssetBrowserModel.h>
#include <VqToolsFramework/AssetBrowser/Entries/AssetBrowserEntry.h>
#include <VqToolsFramework/Thumbnails/ThumbnailIconPath.h>

#include <VqCore/Debug/Report.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>

namespace VqToolsFramework::AssetBrowser
{
    namespace
    {
        // Answers false for a null model and for a row outside 0 to rowCount() - 1, so paint can
        // ask about the row before the first or after the last without checks of its own. It looks
        // at top-level rows only, which fits a flat list.
        bool IsSource(const QAbstractItemModel* model, int row, int column)
        {
            if (!model || row < 0 || row >= model->rowCount())
            {
                return false;
            }
            const AssetBrowserEntry* entry = EntryDelegate::EntryOf(model->index(row, column));
            return entry && entry->GetEntryType() == AssetBrowserEntry::AssetEntryType::Source;
        }
    } // namespace

    SearchEntryDelegate::SearchEntryDelegate(QWidget* parent)
        : EntryDelegate(parent)
    {
        // The order must match the values of EntryBranchType, from First (0) to OneChild (3),
        // because the loop casts the array index to the map key.
        static constexpr const char* s_files[] = {
            "Assets/Editor/Icons/AssetBrowser/TreeBranch_First.svg",
            "Assets/Editor/Icons/AssetBrowser/TreeBranch_Middle.svg",
            "Assets/Editor/Icons/AssetBrowser/TreeBranch_Last.svg",
            "Assets/Editor/Icons/AssetBrowser/TreeBranch_OneChild.svg",
        };
        for (int type = 0; type < 4; ++type)
        {
            QPixmap pixmap;
            if (!pixmap.load(QString::fromUtf8(Thumbnailer::EngineIconPath(s_files[type]).c_str())))
            {
                VQ_Assert(false, "Error loading Branch Icons in SearchEntryDelegate");
            }
            // After a failed load the null pixmap is stored all the same, so those rows are
            // painted without a branch.
            m_branchIcons[static_cast<EntryBranchType>(type)] = pixmap;
        }
    }

    void SearchEntryDelegate::Init()
    {
        AssetBrowserModel* model = nullptr;
        AssetBrowserComponentRequestBus::BroadcastResult(model, &AssetBrowserComponentRequests::GetAssetBrowserModel);
        if (!model)
        {
            VQ_Assert(false, "Failed to get filebrowser model");
            return;
        }
        m_filterModel = model->GetFilterModel();
    }

    QString SearchEntryDelegate::FilterText() const
    {
        if (!m_filterModel)
        {
            return {};
        }
        // Fetched anew at each call, so the marking follows the current search; the shared pointer
        // keeps the filter alive while its string is read.
        const QSharedPointer<const StringFilter> stringFilter = m_filterModel->GetStringFilter();
        return stringFilter ? stringFilter->GetFilterString() : QString();
    }

    // For the rows source, product, product, product, source, the products get First, Middle and
    // Last; a single product between two sources gets OneChild. The last row is decided
    // separately: with no row below it, nextIsSource is false and would otherwise give First or
    // Middle, the pictures for rows that have a follower.
    EntryBranchType SearchEntryDelegate::ChooseBranch(bool previousIsSource, bool nextIsSource, bool isLastRow)
    {
        if (isLastRow)
        {
            return previousIsSource ? EntryBranchType::OneChild : EntryBranchType::Last;
        }
        if (previousIsSource && nextIsSource)
        {
            return EntryBranchType::OneChild;
        }
        if (previousIsSource)
        {
            return EntryBranchType::First;
        }
        return nextIsSource ? EntryBranchType::Last : EntryBranchType::Middle;
    }

    void SearchEntryDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
    {
        const AssetBrowserEntry* entry = EntryOf(index);
        if (!entry)
        {
            return;
        }
        QStyle* style = option.widget ? option.widget->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, painter, option.widget);

        const QRect& rect = option.rect;
        const int centredY = rect.top() + (rect.bottom() - rect.top() + 1) / 2 - m_iconSize / 2;
        const bool isSource = entry->GetEntryType() == AssetBrowserEntry::AssetEntryType::Source;
        QPoint thumbnailAt(rect.left() + 2, centredY);
        QPoint branchAt;
        int textLeft = rect.left() + 2;
        // With rect.left() 0 and 16 pixel icons, left is 18 and middle 9: the branch is drawn at x
        // 7, the thumbnail at 25, and the text, after the width and gap are added below, at 18 +
        // 16 + 8 = 42.
        if (!isSource && index.column() == 0)
        {
            const int left = rect.left() + m_iconSize + 2;
            const int middle = left / 2;
            branchAt = QPoint(middle - 2, centredY);
            thumbnailAt = QPoint(middle + m_iconSize, centredY);
            textLeft = left;
        }

        QString text;
        if (index.column() == 0)
        {
            const int width = DrawThumbnail(painter, thumbnailAt, QSize(m_iconSize, m_iconSize), entry);
            if (!isSource)
            {
                // The neighbours come from the model of the view in styleObject. Without a view
                // there, rows is 0 and both neighbours count as non-sources, so the row gets the
                // Middle branch.
                const auto* view = qobject_cast<const QAbstractItemView*>(option.styleObject);
                const QAbstractItemModel* model = view ? view->model() : nullptr;
                const int rows = model ? model->rowCount() : 0;
                const EntryBranchType branch = ChooseBranch(IsSource(model, index.row() - 1, index.column()),
                    IsSource(model, index.row() + 1, index.column()), index.row() == rows - 1);
                DrawBranchPixMap(branch, painter, branchAt, QSize(m_iconSize, m_iconSize));
            }
            textLeft += width + 8;
            text = entry->data(static_cast<int>(AssetBrowserEntry::Column::DisplayName)).toString();
        }
        else
        {
            text = entry->data(static_cast<int>(AssetBrowserEntry::Column::Path)).toString();
        }

        QStyleOptionViewItem textOption(option);
        initStyleOption(&textOption, index);
        // The panel drawn above already shows selection and focus; this copy drops both flags so
        // that the text is not painted as selected or focused too.
        textOption.state &= ~(QStyle::State_HasFocus | QStyle::State_Selected);
        PaintText(painter, text, FilterText(), textOption, QRect(QPoint(textLeft, rect.top()), rect.bottomRight()));
    }

    void SearchEntryDelegate::DrawBranchPixMap(EntryBranchType branchType, QPainter* painter, const QPoint& point, const QSize& size) const
    {
        // The stored picture is scaled for each call and stays unchanged itself, so one load
        // serves all rows.
        DrawCentred(painter, point, size, m_branchIcons.value(branchType));
    }
} // namespace VqToolsFramework::AssetBrowser

#include "moc_SearchEntryDelegate.cpp"
