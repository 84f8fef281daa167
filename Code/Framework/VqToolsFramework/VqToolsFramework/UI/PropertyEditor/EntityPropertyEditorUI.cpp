/*
 * Builds the widget tree of the inspector panel in code and then gives it its texts. setupUi
 * creates the widgets from top to bottom, with the helpers supplying size policies, value colours
 * and the caption and value rows of the dark box. Next it names the objects, calls retranslateUi
 * for the captions and tooltips, and connects slots by name, and these steps depend on that order.
 * The widgets are kept in members, so retranslateUi may run only after setupUi has created them.
 * Ownership follows Qt's parent and child tree, so nothing is deleted here.
 */
#include <VqToolsFramework/UI/PropertyEditor/EntityPropertyEditorUI.h>

#include <VqToolsFramework/UI/PropertyEditor/StatusComboBox.h>
#include <VqToolsFramework/UI/UICore/IconButton.h>

#include <VqQtComponents/Components/Widgets/ElidingLabel.h>

#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPalette>
#include <QPushButton>
#include <QScrollArea>
#include <QSpacerItem>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace VqToolsFramework
{
    namespace
    {
        // Qt's own upper limit for a widget's width and height, 2^24 - 1, so a maximum of this
        // size means no limit.
        constexpr int QtMaximumSize = 16777215;

        // Replaces the whole policy of the widget. A new QSizePolicy starts without
        // height-for-width, so the flag is copied from the old policy; otherwise a widget whose
        // height depends on its width, such as a word-wrapped label, would lose that.
        void SetPolicy(QWidget* widget, QSizePolicy::Policy horizontal, QSizePolicy::Policy vertical, int horizontalStretch = 0)
        {
            QSizePolicy policy(horizontal, vertical);
            policy.setHorizontalStretch(horizontalStretch);
            policy.setVerticalStretch(0);
            policy.setHeightForWidth(widget->sizePolicy().hasHeightForWidth());
            widget->setSizePolicy(policy);
        }

        // Values shown in orange on the dark rows, grey while disabled.
        QPalette ValuePalette()
        {
            QPalette palette;
            const QBrush value(QColor(255, 153, 0), Qt::SolidPattern);
            const QBrush disabled(QColor(120, 120, 120), Qt::SolidPattern);
            const QBrush dark(QColor(51, 51, 51), Qt::SolidPattern);
            // Every group is set explicitly, since a role left out would keep the application's
            // default colour in that state. Only the text differs between groups; the three
            // backgrounds are the same dark brush.
            for (QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled })
            {
                palette.setBrush(group, QPalette::WindowText, group == QPalette::Disabled ? disabled : value);
                palette.setBrush(group, QPalette::Button, dark);
                palette.setBrush(group, QPalette::Base, dark);
                palette.setBrush(group, QPalette::Window, dark);
            }
            return palette;
        }

        // Makes a label read as a value that can be selected and copied but not edited. The
        // stretch of 1 lets it take the spare width of its row, while the caption keeps its fixed
        // width.
        void StyleValueLabel(QLabel* label)
        {
            SetPolicy(label, QSizePolicy::Preferred, QSizePolicy::Preferred, 1);
            label->setMinimumSize(QSize(0, 0));
            label->setMaximumSize(QSize(QtMaximumSize, QtMaximumSize));
            label->setPalette(ValuePalette());
            label->setCursor(QCursor(Qt::IBeamCursor));
            label->setContextMenuPolicy(Qt::DefaultContextMenu);
            label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        }

        //! One dark row: spacer, caption, value, spacer.
        QWidget* MakeRow(QWidget* parent, QHBoxLayout*& layout, QLabel*& caption, QWidget* value)
        {
            auto* row = new QWidget(parent);
            SetPolicy(row, QSizePolicy::Preferred, QSizePolicy::Preferred);
            row->setMinimumSize(QSize(0, 0));
            layout = new QHBoxLayout(row);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addItem(new QSpacerItem(25, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
            caption = new QLabel(row);
            SetPolicy(caption, QSizePolicy::Fixed, QSizePolicy::Preferred);
            // A common minimum width lines up the values of the rows as long as no caption needs
            // more than 100 pixels; a longer caption pushes its own value to the right.
            caption->setMinimumSize(QSize(100, 0));
            layout->addWidget(caption);
            value->setParent(row);
            layout->addWidget(value);
            layout->addItem(new QSpacerItem(16, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
            return row;
        }
    } // namespace

    // Call once per panel, on a panel that has no layout yet, because the outer layout is
    // installed on it directly. The order in which items are added to verticalLayout is their
    // order on screen.
    void EntityPropertyEditorUI::setupUi(QWidget* panel)
    {
        // A name the host has already set is kept, so style rules and lookups that use it go on
        // working.
        if (panel->objectName().isEmpty())
        {
            panel->setObjectName(QStringLiteral("EntityPropertyEditorUI"));
        }
        panel->setEnabled(true);
        // Only a starting size; the host's layout or the user can change it afterwards.
        panel->resize(914, 1170);
        SetPolicy(panel, QSizePolicy::Preferred, QSizePolicy::Expanding);
        verticalLayout_2 = new QVBoxLayout(panel);
        // Has no parent until it is added to the outer layout at the end. The widgets put in it
        // are created with the panel as parent, so they are owned from the start.
        verticalLayout = new QVBoxLayout();

        m_entityDetailsLabel = new QLabel(panel);
        m_entityDetailsLabel->setWordWrap(true);
        m_entityDetailsLabel->setMargin(4);
        verticalLayout->addWidget(m_entityDetailsLabel);

        gridLayout = new QGridLayout();
        m_entityIcon = new IconButton(panel);
        m_entityIcon->setMinimumSize(QSize(18, 18));
        m_entityIcon->setMaximumSize(QSize(18, 18));
        m_entityIcon->setIconSize(QSize(30, 30));
        gridLayout->addWidget(m_entityIcon, 0, 0, 1, 1);
        horizontalLayout_2 = new QHBoxLayout();
        m_entityNameLabel = new QLabel(panel);
        horizontalLayout_2->addWidget(m_entityNameLabel);
        m_entityNameEditor = new QLineEdit(panel);
        m_entityNameEditor->setReadOnly(false);
        horizontalLayout_2->addWidget(m_entityNameEditor);
        m_pinButton = new QToolButton(panel);
        m_pinButton->setMinimumSize(QSize(18, 18));
        m_pinButton->setMaximumSize(QSize(18, 18));
        QIcon pin;
        pin.addFile(QStringLiteral(":/PropertyEditor/Resources/pin_button.svg"), QSize(), QIcon::Normal, QIcon::Off);
        m_pinButton->setIcon(pin);
        m_pinButton->setIconSize(QSize(18, 18));
        // The button is drawn flat and shows its raised frame only while the mouse is over it.
        m_pinButton->setAutoRaise(true);
        horizontalLayout_2->addWidget(m_pinButton);
        // Spans columns 1 and 2 beside the icon in column 0, so the name label, the name field and
        // the pin button share one row.
        gridLayout->addLayout(horizontalLayout_2, 0, 1, 1, 2);
        verticalLayout->addLayout(gridLayout);

        m_darkBox = new QWidget(panel);
        m_darkBox->setEnabled(true);
        SetPolicy(m_darkBox, QSizePolicy::Preferred, QSizePolicy::Preferred);
        m_darkBox->setMinimumSize(QSize(0, 0));
        m_darkBox->setMaximumSize(QSize(QtMaximumSize, QtMaximumSize));
        verticalLayout_4 = new QVBoxLayout(m_darkBox);

        // Created without a parent because MakeRow puts it into its row. The same holds for the
        // prefab text and the status box below.
        m_entityIdText = new QLabel();
        StyleValueLabel(m_entityIdText);
        m_entityIdWidget = MakeRow(m_darkBox, horizontalLayout_5, m_entityIdLabel, m_entityIdText);
        verticalLayout_4->addWidget(m_entityIdWidget);

        m_prefabContainerText = new VqQtComponents::ElidingLabel(QString());
        // QLabel otherwise guesses the format from the text, and a path that looks like markup
        // would be rendered instead of shown as written.
        m_prefabContainerText->setTextFormat(Qt::PlainText); // the prefab's path
        StyleValueLabel(m_prefabContainerText);
        m_prefabContainerWidget = MakeRow(m_darkBox, horizontalLayout_7, m_prefabContainerLabel, m_prefabContainerText);
        verticalLayout_4->addWidget(m_prefabContainerWidget);

        m_statusComboBox = new StatusComboBox();
        SetPolicy(m_statusComboBox, QSizePolicy::Preferred, QSizePolicy::Fixed, 1);
        // Takes focus by Tab or by click but not by the mouse wheel, so scrolling over the box
        // does not move the focus into it.
        m_statusComboBox->setFocusPolicy(Qt::StrongFocus);
        m_statusWidget = MakeRow(m_darkBox, horizontalLayout_4, m_statusLabel, m_statusComboBox);
        m_statusWidget->setCursor(QCursor(Qt::ArrowCursor));
        verticalLayout_4->addWidget(m_statusWidget);
        verticalLayout->addWidget(m_darkBox);

        horizontalLayout = new QHBoxLayout();
        // setContentsMargins takes all four sides together, so the current margins are read first
        // and the right one is passed back unchanged. The search layout below keeps its left and
        // right margins in the same way.
        const QMargins styleMargins = horizontalLayout->contentsMargins();
        horizontalLayout->setContentsMargins(0, 2, styleMargins.right(), 2);
        m_addComponentButton = new QPushButton(panel);
        horizontalLayout->addWidget(m_addComponentButton);
        m_entitySearchBox = new QLineEdit(panel);
        horizontalLayout->addWidget(m_entitySearchBox);
        verticalLayout->addLayout(horizontalLayout);

        line = new QFrame(panel);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        verticalLayout->addWidget(line);

        // Stays empty here; this only reserves its place between the separator line and the
        // component list.
        m_horizontalLayout_search = new QHBoxLayout();
        m_horizontalLayout_search->setSpacing(0);
        const QMargins searchMargins = m_horizontalLayout_search->contentsMargins();
        m_horizontalLayout_search->setContentsMargins(searchMargins.left(), 4, searchMargins.right(), 4);
        verticalLayout->addLayout(m_horizontalLayout_search);

        m_componentList = new QScrollArea(panel);
        m_componentList->setFocusPolicy(Qt::ClickFocus);
        m_componentList->setFrameShape(QFrame::NoFrame);
        m_componentList->setFrameShadow(QFrame::Plain);
        m_componentList->setLineWidth(0);
        // The scroll area resizes its contents to fit the viewport, so the geometry given to the
        // contents below is only a starting value.
        m_componentList->setWidgetResizable(true);
        m_componentListContents = new QWidget();
        m_componentListContents->setGeometry(QRect(0, 0, 894, 941));
        SetPolicy(m_componentListContents, QSizePolicy::Preferred, QSizePolicy::Expanding);
        // The layout has to be on the contents widget before setWidget is called; Qt does not show
        // the contents if the layout is added later.
        verticalLayout_3 = new QVBoxLayout(m_componentListContents);
        verticalLayout_3->setSpacing(0);
        verticalLayout_3->setContentsMargins(0, 0, 0, 0);
        // The scroll area takes ownership of the contents, which were created without a parent.
        m_componentList->setWidget(m_componentListContents);
        verticalLayout->addWidget(m_componentList);

        // Attaches the finished inner layout to the panel's outer one, which also gives it a
        // parent and therefore an owner.
        verticalLayout_2->addLayout(verticalLayout);

        // Style sheets, connect-by-name and tools that look widgets up go by these names.
        const std::pair<QObject*, const char*> named[] = {
            { verticalLayout_2, "verticalLayout_2" },
            { verticalLayout, "verticalLayout" },
            { m_entityDetailsLabel, "m_entityDetailsLabel" },
            { gridLayout, "gridLayout" },
            { m_entityIcon, "m_entityIcon" },
            { horizontalLayout_2, "horizontalLayout_2" },
            { m_entityNameLabel, "m_entityNameLabel" },
            { m_entityNameEditor, "m_entityNameEditor" },
            { m_pinButton, "m_pinButton" },
            { m_darkBox, "m_darkBox" },
            { verticalLayout_4, "verticalLayout_4" },
            { m_entityIdWidget, "m_entityIdWidget" },
            { horizontalLayout_5, "horizontalLayout_5" },
            { m_entityIdLabel, "m_entityIdLabel" },
            { m_entityIdText, "m_entityIdText" },
            { m_prefabContainerWidget, "m_prefabContainerWidget" },
            { horizontalLayout_7, "horizontalLayout_7" },
            { m_prefabContainerLabel, "m_prefabContainerLabel" },
            { m_prefabContainerText, "m_prefabContainerText" },
            { m_statusWidget, "m_statusWidget" },
            { horizontalLayout_4, "horizontalLayout_4" },
            { m_statusLabel, "m_statusLabel" },
            { m_statusComboBox, "m_statusComboBox" },
            { horizontalLayout, "horizontalLayout" },
            { m_addComponentButton, "m_addComponentButton" },
            { m_entitySearchBox, "m_entitySearchBox" },
            { line, "line" },
            { m_horizontalLayout_search, "m_horizontalLayout_search" },
            { m_componentList, "m_componentList" },
            { m_componentListContents, "m_componentListContents" },
            { verticalLayout_3, "verticalLayout_3" },
        };
        // Has to run before connectSlotsByName, which matches slots by object name: a panel slot
        // called on_m_pinButton_clicked would be connected to the clicked signal of the object
        // named "m_pinButton". An object added to the panel needs an entry in the table to be
        // found this way.
        for (const auto& [object, name] : named)
        {
            object->setObjectName(QLatin1String(name));
        }

        // Comes after all widgets exist, because it uses their pointers without checking them.
        retranslateUi(panel);
        QMetaObject::connectSlotsByName(panel);
    }

    // Sets only texts and tooltips, so it can be called again after a language change without
    // rebuilding the widgets. It also empties the details label, the entity id and the prefab
    // path, so whoever calls it again must fill those in afterwards.
    void EntityPropertyEditorUI::retranslateUi(QWidget* panel)
    {
        // A translation is looked up by this context name together with the source text, and the
        // source text is returned when none is found. Changing either one detaches the existing
        // translations. The literals are read as UTF-8, which the non-ASCII captions below depend
        // on.
        const auto tr = [](const char* text) { return QCoreApplication::translate("EntityPropertyEditorUI", text); };
        panel->setWindowTitle(tr("Form"));
        m_entityDetailsLabel->setText(QString());
        m_entityIcon->setToolTip(tr("Change entity icon"));
        m_entityIcon->setText(QString());
        m_entityNameLabel->setText(tr("名称"));
        m_pinButton->setToolTip(tr("Open pinned inspector"));
        m_pinButton->setText(QString());
        m_entityIdLabel->setToolTip(tr("ID of entity selected."));
        m_entityIdLabel->setText(tr("实体ID"));
        m_entityIdText->setToolTip(QString());
        m_entityIdText->setText(QString());
        m_prefabContainerLabel->setToolTip(tr("Prefab Asset File Used for This Prefab"));
        m_prefabContainerLabel->setText(tr("Prefab Asset"));
        m_prefabContainerText->setToolTip(QString());
        m_prefabContainerText->setText(QString());
        // The whole HTML text is a single lookup key, so even a change in spacing or in a style
        // attribute needs a new translation. Qt recognises the markup and shows the tooltip as
        // rich text, which is why the quotes in the wording are written as entities.
        m_statusLabel->setToolTip(tr(
            "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0//EN\" \"http://www.w3.org/TR/REC-html40/strict.dtd\">\n"
            "<html><head><meta name=\"qrichtext\" content=\"1\" /><style type=\"text/css\">\n"
            "p, li { white-space: pre-wrap; }\n"
            "</style></head><body style=\" font-family:'Sans Serif'; font-size:9pt; font-weight:400; font-style:normal;\">\n"
            "<p style=\" margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;\">"
            "Controls where the entity exists</p>\n"
            "<ul style=\"margin-top: 0px; margin-bottom: 0px; margin-left: 0px; margin-right: 0px; -qt-list-indent: 1;\">"
            "<li style=\" margin-top:12px; margin-bottom:12px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;\">"
            "<span style=\" font-weight:600;\">Universal</span> - This entity exists in the Editor and also gets exported to exist in the "
            "standalone game runtime and &quot;Run In Editor&quot; mode (Ctrl-G).</li>\n"
            "<li style=\" margin-top:12px; margin-bottom:12px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;\">"
            "<span style=\" font-weight:600;\">Editor Only</span> - This entity exists in the Editor only.  &quot;Run In Editor&quot; mode "
            "(Ctrl-G) and the standalone game runtime will not contain this entity, but will still contain its children, as if they were "
            "parented to this entity's parent.</li></ul></body></html>"));
        m_statusLabel->setText(tr("状态"));
        m_addComponentButton->setText(tr("添加组件 ▾"));
        // Shown only while the search field is empty, so it never becomes part of the search text.
        m_entitySearchBox->setPlaceholderText(tr("查找..."));
    }
} // namespace VqToolsFramework
