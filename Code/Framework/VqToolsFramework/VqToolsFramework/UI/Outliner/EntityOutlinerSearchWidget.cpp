/*
 * Fills the outliner's type selector with five fixed entries and draws its rows. The positions 0
 * to 4 tie the parts together: names, icons, item setup, criteria buttons and the separator test
 * all go by them, so the fixed entries have to be added before other filters. The widget's
 * constructor hands its own selector to the base and then adds these entries. SetupPaintDelegates
 * puts a delegate on the selector's tree, and that delegate reads the search text back from the
 * selector on each paint.
 */
#include <VqToolsFramework/UI/Outliner/EntityOutlinerSearchWidget.h>

#include <VqToolsFramework/UI/Outliner/OutlinerResources.h>
#include <VqToolsFramework/UI/UICore/RichTextHighlighter.h>

#include <VqCore/Math/Uuid.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStandardItem>
#include <QTextDocument>
#include <QToolButton>

namespace VqToolsFramework
{
    namespace
    {
        // Also the bound for reading m_icons, an array of five: raising this count without
        // enlarging that array would let GetIcon read past its end.
        constexpr int FixedItemCount = 5;
        const char* const FixedNames[FixedItemCount] = { "Unlocked", "Locked", "Visible", "Hidden", EntityOutlinerSearchWidget::SeparatorName };
        //! The separator's place among the fixed entries.
        constexpr int SeparatorIndex = FixedItemCount - 1;

        //! Told by the entry's place, not by its text: a component type may have a run of dashes in its name.
        bool IsSeparator(const QModelIndex& index)
        {
            const QVariant place = index.data(VqQtComponents::SearchTypeSelector::FilterIndexRole);
            return place.isValid() && place.toInt() == SeparatorIndex;
        }
    } // namespace

    EntityOutlinerIcons& EntityOutlinerIcons::GetInstance()
    {
        static EntityOutlinerIcons instance;
        return instance;
    }

    EntityOutlinerIcons::EntityOutlinerIcons()
    {
        InitOutlinerResources();
        // Same order as FixedNames, since one index serves both; the null icon at the end holds
        // the separator's place.
        m_icons = { QIcon(":Icons/unlocked.svg"), QIcon(":Icons/locked.svg"), QIcon(":Icons/visb.svg"), QIcon(":Icons/visb_hidden.svg"), QIcon() };
    }

    QIcon EntityOutlinerIcons::GetIcon(int index) const
    {
        return index >= 0 && index < FixedItemCount ? m_icons[index] : QIcon();
    }

    EntityOutlinerSearchTypeSelector::EntityOutlinerSearchTypeSelector(QWidget* parent)
        : SearchTypeSelector(parent)
    {
    }

    int EntityOutlinerSearchTypeSelector::GetNumFixedItems()
    {
        return FixedItemCount;
    }

    // Overrides the verdict passed in: a fixed entry is kept even when filteredOut is true. Other
    // rows, and indexes without an item, keep the verdict.
    bool EntityOutlinerSearchTypeSelector::filterItemOut(const QModelIndex& sourceIndex, bool filteredOut)
    {
        QStandardItem* item = model()->itemFromIndex(sourceIndex);
        if (item)
        {
            const int dataIndex = getUnfilteredDataIndex(item);
            if (dataIndex >= 0 && dataIndex < FixedItemCount)
            {
                return false;
            }
        }
        return filteredOut;
    }

    void EntityOutlinerSearchTypeSelector::initItem(QStandardItem* item, const VqQtComponents::SearchTypeFilter& filter, int unfilteredDataIndex)
    {
        SearchTypeSelector::initItem(item, filter, unfilteredDataIndex);
        if (unfilteredDataIndex == SeparatorIndex)
        {
            item->setCheckable(false);
            // Dropping the checkable flag leaves a stored check state in place, and a view shows a
            // check box wherever this role holds data, so the role is emptied too.
            item->setData(QVariant(), Qt::CheckStateRole);
        }
        if (unfilteredDataIndex >= 0 && unfilteredDataIndex < FixedItemCount)
        {
            item->setData(EntityOutlinerIcons::GetInstance().GetIcon(unfilteredDataIndex), Qt::DecorationRole);
        }
    }

    OutlinerCriteriaButton::OutlinerCriteriaButton(QString text, QWidget* parent, int index)
        : FilterCriteriaButton(text, parent, ExtraButtonType::None, QString())
    {
        if (index >= 0 && index < FixedItemCount)
        {
            auto* iconLabel = new QLabel(this);
            const auto* tagText = findChild<QLabel*>("tagText");
            // The added declarations come last and so win over the borrowed tag style.
            iconLabel->setStyleSheet((tagText ? tagText->styleSheet() : QString()) + "border: 0px; background-color: transparent;");
            iconLabel->setPixmap(EntityOutlinerIcons::GetInstance().GetIcon(index).pixmap(10, 10, QIcon::Normal, QIcon::Off));
            if (auto* row = qobject_cast<QHBoxLayout*>(layout()))
            {
                row->insertWidget(0, iconLabel);
            }
        }
    }

    EntityOutlinerSearchWidget::EntityOutlinerSearchWidget(QWidget* parent)
        : FilteredSearchWidget(parent, true)
    {
        static const bool registered = (qRegisterMetaType<VQ::Uuid>("VQ::Uuid"), true);
        (void)registered;

        m_selector = new EntityOutlinerSearchTypeSelector(assetTypeSelectorButton());
        SetupOwnSelector(m_selector);

        for (int i = 0; i < FixedItemCount; ++i)
        {
            // The counter, passed as the last argument, equals the entry's position only while
            // nothing has been added earlier.
            VqQtComponents::SearchTypeFilter filter("Global Settings", FixedNames[i], QVariant::fromValue(VQ::Uuid::Create()), i);
            AddTypeFilter(filter);
        }

        if (auto* textSearch = findChild<QLineEdit*>("textSearch"))
        {
            textSearch->setStyleSheet("#textSearch { font-size: 14px; }");
        }
    }

    // The delegate is a child of the selector's tree. Deleting it here, before the base destructor
    // runs, detaches it from the tree, which then does not delete it again. If SetupPaintDelegates
    // never ran, the pointer is null and the delete does nothing.
    EntityOutlinerSearchWidget::~EntityOutlinerSearchWidget()
    {
        // The base owns the selector it was given and deletes it.
        delete m_delegate;
    }

    // Reads m_selector, so it can run only after the constructor has set it.
    void EntityOutlinerSearchWidget::SetupPaintDelegates()
    {
        m_delegate = new EntityOutlinerSearchItemDelegate(m_selector->GetTree());
        m_selector->GetTree()->setItemDelegate(m_delegate);
        m_delegate->SetSelector(m_selector);
    }

    QFrame* EntityOutlinerSearchWidget::createCriteriaButton(const VqQtComponents::SearchTypeFilter& filter, int index)
    {
        return new OutlinerCriteriaButton(filter.displayName, this, index);
    }

    EntityOutlinerSearchItemDelegate::EntityOutlinerSearchItemDelegate(QWidget* parent)
        : QStyledItemDelegate(parent)
    {
    }

    // Draws in layers: the icon, the style's item without its text, then the name as rich text.
    // PaintRichText moves the painter's origin, so both exits restore the painter; otherwise later
    // rows would be drawn displaced.
    void EntityOutlinerSearchItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
    {
        painter->save();
        QStyleOptionViewItem copy = option;
        initStyleOption(&copy, index);
        const QStyle* style = copy.widget ? copy.widget->style() : QApplication::style();

        const bool hadIcon = !copy.icon.isNull();
        if (hadIcon)
        {
            QRect iconRect = style->subElementRect(QStyle::SE_ItemViewItemDecoration, &copy, copy.widget);
            // Moves only the left edge, so the rectangle grows: one from 20 to 35, 16 wide,
            // becomes -16 to 35, 52 wide. An icon centred in it lands further left than the style
            // would put it.
            iconRect.setLeft(-iconRect.width());
            copy.icon.paint(painter, iconRect, copy.decorationAlignment, QIcon::Normal, QIcon::On);
            // Emptied so that drawControl does not paint the icon a second time; hadIcon keeps the
            // fact for the marking test.
            copy.icon = QIcon();
            copy.decorationSize = QSize(0, 0);
        }

        if (IsSeparator(index))
        {
            painter->setPen(QColor(VqQtComponents::FilteredSearchWidget::GetSeparatorColor()));
            // For a row from 40 to 45, the height sizeHint asks for, this gives 42 + 3 = 45, the
            // row's last line of pixels.
            const int y = (copy.rect.top() + copy.rect.bottom()) / 2 + 3;
            painter->drawLine(0, y, copy.rect.right(), y);
            painter->restore();
            return;
        }

        // Taken out before the style draws, or the plain name would show beneath the rich text.
        QString text = copy.text;
        copy.text.clear();
        style->drawControl(QStyle::CE_ItemViewItem, &copy, painter, copy.widget);

        // The entry's name is text, not mark-up: it is escaped whether or not a search marks parts of it.
        const QString search = m_selector ? m_selector->filterString() : QString();
        // Fixed entries have icons and stay listed whatever is typed, so matches in their names
        // are not marked; nor are those in rows without a check box.
        const bool marked = !search.isEmpty() && !hadIcon && (copy.features & QStyleOptionViewItem::HasCheckIndicator);
        text = RichTextHighlighter::HighlightText(text, marked ? search : QString(), VqQtComponents::FilteredSearchWidget::GetBackgroundColor());
        PaintRichText(painter, copy, text);
        painter->restore();
    }

    // Takes text as HTML that is already escaped, and leaves the painter translated, so the caller
    // has to save and restore it.
    void EntityOutlinerSearchItemDelegate::PaintRichText(QPainter* painter, QStyleOptionViewItem& option, QString& text) const
    {
        QTextDocument document;
        document.setDefaultFont(option.font);
        document.setDefaultStyleSheet("body {color: " + option.palette.color(QPalette::Text).name() + "}");
        document.setHtml("<body>" + text + "</body>");
        const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
        // The style lays out no text area for an empty text, so the area is measured with the text in place.
        QStyleOptionViewItem layoutOption = option;
        if (layoutOption.text.isEmpty())
        {
            // The visible characters are measured, without tags or escapes, which would make the
            // text seem longer.
            layoutOption.text = document.toPlainText();
        }
        const QRect textRect = style->proxy()->subElementRect(QStyle::SE_ItemViewItemText, &layoutOption, option.widget);
        painter->translate(textRect.left() + 2, textRect.top() + 1);
        document.setTextWidth(textRect.width());
        // This rectangle clips and does not move the text: for an area 16 high it lets through y
        // from 3 to 22.
        document.drawContents(painter, QRectF(0, 3, textRect.width(), textRect.height() + 3));
    }

    QSize EntityOutlinerSearchItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
    {
        if (IsSeparator(index))
        {
            // The offset of 3 in paint depends on this height, so change the two together.
            return QSize(0, 6);
        }
        return QStyledItemDelegate::sizeHint(option, index);
    }
} // namespace VqToolsFramework
