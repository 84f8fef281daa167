#include <VqToolsFramework/PythonTerminal/ScriptHelpTable.h>

#include <VqToolsFramework/API/EditorPythonConsoleInterface.h>

#include <VqQtComponents/Components/Widgets/LineEdit.h>

#include <VqCore/Interface/Interface.h>

#include <QLineEdit>
#include <QStringList>

namespace VqToolsFramework
{
    namespace
    {
        //! A view need not end at a zero byte: it is read up to its own length and no further.
        QString TextOf(VQStd::string_view view)
        {
            return view.data() ? QString::fromUtf8(view.data(), static_cast<int>(view.size())) : QString();
        }

        const QStringList& HeaderTexts()
        {
            static const QStringList texts = { QObject::tr("Command"), QObject::tr("Module"), QObject::tr("Description"),
                QObject::tr("Example") };
            return texts;
        }
    } // namespace

    QVariant ScriptHelpModel::data(const QModelIndex& index, int role) const
    {
        if (role != Qt::DisplayRole || index.row() < 0 || index.row() >= m_items.size())
        {
            return {};
        }
        const Item& item = m_items[index.row()];
        switch (index.column())
        {
        case 0:
            return item.m_command;
        case 1:
            return item.m_module;
        case 2:
            return item.m_description;
        default:
            return {};
        }
    }

    int ScriptHelpModel::rowCount(const QModelIndex& parent) const
    {
        return parent.isValid() ? 0 : m_items.size();
    }

    int ScriptHelpModel::columnCount(const QModelIndex& parent) const
    {
        return parent.isValid() ? 0 : 3;
    }

    Qt::ItemFlags ScriptHelpModel::flags(const QModelIndex&) const
    {
        return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    }

    QVariant ScriptHelpModel::headerData(int section, Qt::Orientation orientation, int role) const
    {
        if (section > 2 || orientation == Qt::Vertical)
        {
            return {};
        }
        if (role == Qt::TextAlignmentRole)
        {
            return static_cast<int>(Qt::AlignLeft);
        }
        if (role == Qt::DisplayRole)
        {
            return HeaderTexts().value(section);
        }
        return QAbstractTableModel::headerData(section, orientation, role);
    }

    void ScriptHelpModel::Reload()
    {
        beginResetModel();
        if (const auto* console = VQ::Interface<EditorPythonConsoleInterface>::Get())
        {
            ScriptFunctionInfoList functions;
            console->CollectScriptFunctions(functions);
            m_items.reserve(m_items.size() + static_cast<int>(functions.size()));
            for (const ScriptFunctionInfo& function : functions)
            {
                m_items.push_back({ TextOf(function.m_functionName), TextOf(function.m_moduleName), TextOf(function.m_description), QString() });
            }
        }
        endResetModel();
    }

    void ScriptHelpProxyModel::SetFilter(QString& stored, const QString& filter)
    {
        const QString lowered = filter.toLower();
        if (lowered != stored)
        {
            stored = lowered;
            invalidateFilter();
        }
    }

    void ScriptHelpProxyModel::setCommandFilter(const QString& filter) { SetFilter(m_commandFilter, filter); }
    void ScriptHelpProxyModel::setModuleFilter(const QString& filter) { SetFilter(m_moduleFilter, filter); }
    void ScriptHelpProxyModel::setDescriptionFilter(const QString& filter) { SetFilter(m_descriptionFilter, filter); }
    void ScriptHelpProxyModel::setExampleFilter(const QString& filter) { SetFilter(m_exampleFilter, filter); }

    bool ScriptHelpProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex&) const
    {
        const QAbstractItemModel* model = sourceModel();
        if (model == nullptr)
        {
            return false;
        }
        const auto text = [&](int column) { return model->data(model->index(sourceRow, column)).toString().toLower(); };
        return text(0).contains(m_commandFilter) && text(1).contains(m_moduleFilter) && text(2).contains(m_descriptionFilter);
    }

    HeaderView::HeaderView(QWidget* parent)
        : QHeaderView(Qt::Horizontal, parent)
        , m_commandFilter(new QLineEdit(this))
        , m_moduleFilter(new QLineEdit(this))
        , m_descriptionFilter(new QLineEdit(this))
        , m_exampleFilter(new QLineEdit(this))
    {
        setSectionsClickable(true);
        connect(this, &QHeaderView::geometriesChanged, this, &HeaderView::repositionLineEdits);
        connect(this, &QHeaderView::sectionMoved, this, &HeaderView::repositionLineEdits);
        connect(this, &QHeaderView::sectionResized, this, &HeaderView::repositionLineEdits);
        connect(m_commandFilter, &QLineEdit::textChanged, this, &HeaderView::commandFilterChanged);
        connect(m_moduleFilter, &QLineEdit::textChanged, this, &HeaderView::moduleFilterChanged);
        connect(m_descriptionFilter, &QLineEdit::textChanged, this, &HeaderView::descriptionFilterChanged);
        connect(m_exampleFilter, &QLineEdit::textChanged, this, &HeaderView::exampleFilterChanged);
        for (QLineEdit* box : { m_commandFilter, m_moduleFilter, m_descriptionFilter, m_exampleFilter })
        {
            VqQtComponents::LineEdit::applySearchStyle(box);
        }
        m_commandFilter->setObjectName(QStringLiteral("commandFilter"));
        m_moduleFilter->setObjectName(QStringLiteral("moduleFilter"));
        m_descriptionFilter->setObjectName(QStringLiteral("descriptionFilter"));
        m_exampleFilter->setObjectName(QStringLiteral("exampleFilter"));
        m_filterRowHeight = m_commandFilter->sizeHint().height() + 2 * frameWidth() + 1;
    }

    QSize HeaderView::sizeHint() const
    {
        QSize size = QHeaderView::sizeHint();
        size.setHeight(size.height() + m_filterRowHeight);
        return size;
    }

    void HeaderView::resizeEvent(QResizeEvent* event)
    {
        QHeaderView::resizeEvent(event);
        repositionLineEdits();
    }

    void HeaderView::repositionLineEdits()
    {
        const int s0 = sectionSize(0);
        const int s1 = sectionSize(1);
        const int s2 = sectionSize(2);
        const int s3 = sectionSize(3);
        if (s0 < 3 || s1 < 3)
        {
            return;
        }
        const int y = QHeaderView::sizeHint().height();
        const struct
        {
            QLineEdit* m_box;
            int m_width;
            int m_x;
        } placements[] = { { m_commandFilter, s0, 1 }, { m_moduleFilter, s1, s0 + 1 }, { m_descriptionFilter, s2, s0 + s1 + 1 },
            { m_exampleFilter, s3, s0 + s1 + s2 + 1 } };
        for (const auto& placement : placements)
        {
            placement.m_box->setFixedWidth(placement.m_width - 2);
            placement.m_box->move(placement.m_x, y);
        }
        m_commandFilter->show();
        m_moduleFilter->show();
        m_descriptionFilter->show();
        m_exampleFilter->hide();
    }

    ScriptTableView::~ScriptTableView()
    {
        // The filter model hangs from the view's parent: a view closed before it would leave one behind each time.
        if (m_proxyModel && m_proxyModel->parent() != this)
        {
            delete m_proxyModel.data();
        }
    }

    ScriptTableView::ScriptTableView(QWidget* parent)
        : QTableView(parent)
        , m_model(new ScriptHelpModel(this))
        // Owned by the view's parent; a view without one owns it itself, so nothing leaks.
        , m_proxyModel(new ScriptHelpProxyModel(parent ? static_cast<QObject*>(parent) : this))
    {
        auto* header = new HeaderView(this);
        setHorizontalHeader(header);
        connect(header, &QHeaderView::sectionPressed, this, [this](int column) { sortByColumn(column, horizontalHeader()->sortIndicatorOrder()); });
        m_proxyModel->setSourceModel(m_model);
        setModel(m_proxyModel);
        m_model->Reload();
        setSortingEnabled(true);
        header->setSortIndicatorShown(false);
        header->setStretchLastSection(true);
        setSelectionBehavior(QAbstractItemView::SelectRows);
        setSelectionMode(QAbstractItemView::ContiguousSelection);
        setColumnWidth(0, 100);
        setColumnWidth(1, 60);
        setColumnWidth(2, 300);
        setAlternatingRowColors(true);
        connect(header, &HeaderView::commandFilterChanged, m_proxyModel, &ScriptHelpProxyModel::setCommandFilter);
        connect(header, &HeaderView::moduleFilterChanged, m_proxyModel, &ScriptHelpProxyModel::setModuleFilter);
        connect(header, &HeaderView::descriptionFilterChanged, m_proxyModel, &ScriptHelpProxyModel::setDescriptionFilter);
        connect(header, &HeaderView::exampleFilterChanged, m_proxyModel, &ScriptHelpProxyModel::setExampleFilter);
    }
} // namespace VqToolsFramework
