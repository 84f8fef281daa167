/*
 * Builds an editor window over fixed sample data and holds it still long enough for its pixels to
 * be compared. The constructor first brings up the services the widgets depend on (settings,
 * property handlers, reflection), then makes the window and fills its docks; the destructor takes
 * all this down with the widgets going first. The widgets work on objects that are members of the
 * same class, so data such as the robot part or the mesh settings has to outlive the window. Show
 * comes next, and the width setters and the toast work on the window it has put on screen. Layout
 * and label eliding finish later in the event loop, so these methods poll with a time limit and
 * report failure as false.
 */
#include "EditorWindow.h"

#include <VqToolsFramework/UI/Logging/LogLine.h>
#include <VqToolsFramework/UI/Logging/LogTableModel.h>
#include <VqToolsFramework/UI/PropertyEditor/ReflectedPropertyEditorState.h>
#include <VqToolsFramework/Prefab/DocumentPropertyEditor/PrefabOverrideLabelDefinition.h>
#include <VqToolsFramework/Prefab/DocumentPropertyEditor/PrefabOverrideLabelHandler.h>

#include <VqFramework/DocumentPropertyEditor/AdapterBuilder.h>

#include <VqQtComponents/Components/Widgets/ElidingLabel.h>

#include "AssetBrowser/EntryTreeLookup.h"

#include <VqCore/Interface/Interface.h>
#include <VqCore/Math/MathReflection.h>
#include <VqCore/Serialization/EditContext.h>

#include <Editor/ShowWidget.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QStatusBar>
#include <QTest>
#include <QVBoxLayout>

namespace VqTest
{
    // An enum has no body to put VQ_TYPE_INFO in, so its type id and name come from these two free
    // functions, found by argument-dependent lookup. The id has to differ from those of the two
    // structs: it ends in 02, between RobotPart's 01 and MeshSettings' 03.
    VQ::Uuid GetZenoTypeId(VQ::Adl, VQStd::type_identity<Finish>) { return VQ::Uuid::CreateString("{5C1E0F3A-7B2D-4E69-9A48-3D2C1B0A9F02}"); }
    VQ::TypeNameString GetZenoTypeName(VQ::Adl, VQStd::type_identity<Finish>) { return VQ::TypeNameString("Finish"); }

    namespace
    {
        // The handler id Reflect passes for the finish field; the other data elements pass 0.
        constexpr VQ::u32 ComboBoxHandler = 0x858D0AE9;

        // The inspector is given a notify object at setup; this one ignores each call, so an edit
        // in the window leaves no undo step through it.
        class NoNotify : public VqToolsFramework::IPropertyEditorNotify
        {
        public:
            void BeforePropertyModified(VqToolsFramework::InstanceDataNode*) override {}
            void AfterPropertyModified(VqToolsFramework::InstanceDataNode*) override {}
            void SetPropertyEditingActive(VqToolsFramework::InstanceDataNode*) override {}
            void SetPropertyEditingComplete(VqToolsFramework::InstanceDataNode*) override {}
            void SealUndoStack() override {}
        };
        // Static, because the inspector is handed its address: it outlives each EditorWindow and
        // can be shared by them, having no state.
        NoNotify s_noNotify;

        //! The mesh settings as a prefab instance shows them: the instance overrides the material.
        class OverriddenMaterialAdapter : public VQ::DocumentPropertyEditor::ReflectionAdapter
        {
        public:
            using ReflectionAdapter::ReflectionAdapter;

            // Swaps the label of one row and leaves the others to the base class. The attributes
            // apply to the editor opened by BeginPropertyEditor, so they have to stand between it
            // and EndPropertyEditor.
            void CreateLabel(VQ::DocumentPropertyEditor::AdapterBuilder* builder, VQStd::string_view labelText, VQStd::string_view serializedPath) override
            {
                using VqToolsFramework::Prefab::PrefabOverrideLabel;
                // The text compared is the display name Reflect gives m_material in the edit
                // context, not the serialized name "material". Renaming it there without changing
                // it here would give the row a plain label.
                if (labelText != "Material")
                {
                    ReflectionAdapter::CreateLabel(builder, labelText, serializedPath);
                    return;
                }
                builder->BeginPropertyEditor(PrefabOverrideLabel::Name, VQ::Dom::Value());
                builder->Attribute(PrefabOverrideLabel::Value, labelText);
                builder->Attribute(PrefabOverrideLabel::IsOverridden, true);
                builder->EndPropertyEditor();
            }
        };
    } // namespace

    namespace
    {
        //! The inspector's width when the window opens: its rows and their values side by side.
        constexpr int InspectorWidth = 300;
    } // namespace

    EditorWindow::EditorWindow()
    {
        using namespace VqToolsFramework;
        // Both settings providers are activated before any widget exists and deactivated after the
        // last one is gone.
        m_logSettings.Activate(VQ::UserSettings::CT_LOCAL);
        m_expansionSettings.Activate(VqToolsFramework::SavedExpansion::ProviderId);
        (void)VQ::Interface<VQ::DocumentPropertyEditor::PropertyEditorSystemInterface>::Register(&m_editorSystem);
        m_handlers = std::make_unique<Components::PropertyManagerComponent>();
        m_handlers->Activate();
        // Without this interface the override label stays unregistered and m_overrideLabels stays
        // null, which the destructor checks before it unregisters.
        if (auto* tools = VQ::Interface<PropertyEditorToolsSystemInterface>::Get())
        {
            m_overrideLabels = tools->RegisterHandler(PropertyEditorToolsSystemInterface::HandlerData{ Prefab::PrefabOverrideLabel::Name,
                []() { return PropertyHandlerInstance(new Prefab::PrefabOverrideLabelHandler()); }, [](const VQ::Uuid&) { return true; }, false });
        }
        // The types must be known to the serialize context before the inspector and the mesh
        // adapter below are made over them.
        Reflect();

        m_window = std::make_unique<VqQtComponents::DockMainWindow>();
        m_window->setWindowTitle(QStringLiteral("Robot import"));
        m_window->resize(1280, 800);
        // The window is the parent and deletes this object, as it does the widgets below, which is
        // why the class keeps plain pointers to them.
        m_docking = new VqQtComponents::FancyDocking(m_window.get(), "editor");

        QMenuBar* menuBar = m_window->menuBar();
        m_menu = menuBar->addMenu(QStringLiteral("Edit"));
        m_menu->addAction(QStringLiteral("Undo import"));
        m_menu->addAction(QStringLiteral("Redo"));
        m_menu->addSeparator();
        m_menu->addAction(QStringLiteral("Preferences..."));
        m_menu->addSeparator();
        // A toggle with an icon, as the action manager makes them: checked, it shows both.
        m_checkedAction = m_menu->addAction(QIcon(QStringLiteral(":/stylesheet/img/UI20/toolbar/Grid.svg")), QStringLiteral("Snap to grid"));
        // An action shows a check mark only if it is checkable, so the checked state on the next
        // line depends on this one.
        m_checkedAction->setCheckable(true);
        m_checkedAction->setChecked(true);
        menuBar->addMenu(QStringLiteral("View"));

        m_centre = new VqQtComponents::TabWidget(m_window.get());
        auto* scene = new QWidget(m_centre);
        auto* sceneLayout = new QVBoxLayout(scene);
        auto* crumbsRow = new QHBoxLayout();
        m_crumbs = new VqQtComponents::BreadCrumbs(scene);
        m_crumbs->pushPath(QStringLiteral("Assets/Robots/Arm"));
        crumbsRow->addWidget(m_crumbs->createBackForwardToolBar());
        // The stretch of 1 gives the breadcrumbs the spare width of the row; the filter stays at
        // its fixed 160 pixels.
        crumbsRow->addWidget(m_crumbs, 1);
        m_filterEdit = new QLineEdit(scene);
        m_filterEdit->setPlaceholderText(QStringLiteral("Filter models"));
        m_filterEdit->setFixedWidth(160);
        crumbsRow->addWidget(m_filterEdit);
        m_button = new QPushButton(QStringLiteral("Import model"), scene);
        crumbsRow->addWidget(m_button);
        m_primaryButton = new QPushButton(QStringLiteral("Import all"), scene);
        m_primaryButton->setDefault(true);
        crumbsRow->addWidget(m_primaryButton);
        sceneLayout->addLayout(crumbsRow);
        // Takes the height left over, which keeps the row of breadcrumbs and buttons at the top of
        // the page.
        sceneLayout->addStretch(1);
        m_centre->addTab(scene, QStringLiteral("Scene"));
        m_centre->addTab(new QWidget(m_centre), QStringLiteral("Assets"));
        m_centre->setCurrentIndex(0);
        m_window->setCentralWidget(m_centre);

        m_inspectorDock = new VqQtComponents::StyledDockWidget(QStringLiteral("Inspector"), m_window.get());
        m_inspectorDock->setObjectName(QStringLiteral("Inspector"));
        m_inspector = new ReflectedPropertyEditor(m_inspectorDock);
        // This has to be the context Reflect filled: both take it from m_scene.m_app.
        m_inspector->Setup(&m_scene.m_app.Serialize(), &s_noNotify, true, 160);
        // Both parts start from the same defaults, so this makes the mass the one field that
        // differs: 12.5 in the shown part against 10 in the slice.
        m_slicePart.m_mass = 10.0f;
        // The inspector gets the addresses of two members, the shown part and the one to compare
        // it with. They stay valid because the destructor deletes the window before any member is
        // destroyed.
        m_inspector->AddInstance(&m_part, VQ::VqTypeInfo<RobotPart>::Uuid(), nullptr, &m_slicePart);
        m_inspector->InvalidateAll();
        m_inspector->ExpandAll();
        m_inspectorDock->setWidget(m_inspector);
        m_window->addDockWidget(Qt::RightDockWidgetArea, m_inspectorDock);

        m_propertiesDock = new VqQtComponents::StyledDockWidget(QStringLiteral("Properties"), m_window.get());
        m_propertiesDock->setObjectName(QStringLiteral("Properties"));
        m_properties = new DocumentPropertyEditor(m_propertiesDock);
        // Works on m_mesh by address. The member keeps a share of the adapter, so it still exists
        // while the window and its property editor are being deleted.
        m_meshAdapter = VQStd::make_shared<OverriddenMaterialAdapter>(&m_mesh, VQ::VqTypeInfo<MeshSettings>::Uuid());
        m_properties->SetAdapter(m_meshAdapter);
        m_propertiesDock->setWidget(m_properties);
        m_window->addDockWidget(Qt::RightDockWidgetArea, m_propertiesDock);
        m_rightTabs = m_docking->tabifyDockWidget(m_inspectorDock, m_propertiesDock, m_window.get());
        if (m_rightTabs)
        {
            // Tab 0 is the inspector and tab 1 the properties; SetPropertiesWidth relies on the
            // same order.
            m_rightTabs->setCurrentIndex(0);
        }

        // The outliner: 1 Arm (2 Shoulder, 3 Forearm hidden, 4 Gripper locked), 5 Lights.
        m_scene.Add(1, 0, "Arm");
        // The second argument is the parent's id: 1 puts the entity under Arm, while 0, as for Arm
        // and Lights, puts it at the top level.
        m_scene.Add(2, 1, "Shoulder");
        m_scene.Add(3, 1, "Forearm").m_visible = false;
        m_scene.Add(4, 1, "Gripper").m_locked = true;
        m_scene.Add(5, 0, "Lights");
        auto* outlinerDock = new VqQtComponents::StyledDockWidget(QStringLiteral("Outliner"), m_window.get());
        outlinerDock->setObjectName(QStringLiteral("Outliner"));
        m_outliner = new EntityOutlinerWidget(outlinerDock);
        outlinerDock->setWidget(m_outliner);
        m_window->addDockWidget(Qt::LeftDockWidgetArea, outlinerDock);

        auto* assetDock = new VqQtComponents::StyledDockWidget(QStringLiteral("Asset Browser"), m_window.get());
        assetDock->setObjectName(QStringLiteral("Asset Browser"));
        // The browser is made without a parent; setWidget makes the dock its owner.
        assetDock->setWidget(MakeAssetBrowser());
        m_window->addDockWidget(Qt::LeftDockWidgetArea, assetDock);
        // Both docks are in the left area; the vertical split puts the asset browser below the
        // outliner.
        m_window->splitDockWidget(outlinerDock, assetDock, Qt::Vertical);

        m_consoleDock = new VqQtComponents::StyledDockWidget(QStringLiteral("Console"), m_window.get());
        m_consoleDock->setObjectName(QStringLiteral("Console"));
        m_console = new LogPanel::StyledLogPanel(m_consoleDock);
        m_console->AddLogTab(LogPanel::TabSettings("Log", "", ""));
        // The tab just added is page 0. If the cast fails the pointer is null, the model below is
        // null as well, and the console stays without lines.
        m_consoleTab = qobject_cast<LogPanel::StyledLogTab*>(m_console->widget(0));
        if (auto* model = m_consoleTab ? qobject_cast<Logging::LogTableModel*>(m_consoleTab->model()) : nullptr)
        {
            using Type = Logging::LogLine::LogType;
            const VQ::u64 time = 1798588800000ull; // 2026-12-30 00:00 UTC, in milliseconds
            // The four lines are one second apart, from 00:00:00 to 00:00:03, and each has a level
            // of its own.
            model->AppendLine(Logging::LogLine("Reading arm.xml: 14 bodies, 13 joints", "Import", Type::Debug, time));
            model->AppendLine(Logging::LogLine("Wrote Assets/Robots/Arm/arm.usda", "Import", Type::Info, time + 1000));
            model->AppendLine(Logging::LogLine("Mesh gripper.obj has no normals; they were computed", "Import", Type::Warn, time + 2000));
            model->AppendLine(Logging::LogLine("Texture wrist.png could not be read", "Import", Type::Error, time + 3000));
        }
        m_consoleDock->setWidget(m_console);
        m_window->addDockWidget(Qt::BottomDockWidgetArea, m_consoleDock);

        m_window->statusBar()->showMessage(QStringLiteral("Ready: 1 model imported"));
    }

    // Fills the asset model and returns the search box and tree as one widget. The widget has no
    // parent, so the caller must give it an owner.
    QWidget* EditorWindow::MakeAssetBrowser()
    {
        using namespace VqToolsFramework::AssetBrowser;
        // Project/a.txt with its product, Project/sub/b.png, and /data/Art/rock.png outside the engine folder.
        m_assetModel.SetRootEntry(VqTest::ShareRoot(m_assets));
        VqTest::FillSmallProject(m_assets);
        // The folder is entered under id 2 first, since the file on the next line names 2 as its
        // folder.
        m_assets.ScanFolder(2, "/data/Art");
        m_assets.File(20, 2, "rock.png");
        // The tree reads through the filter model, which sits between it and the asset model, so
        // row indexes from the tree belong to the filter.
        m_assetFilter.setSourceModel(&m_assetModel);

        auto* browser = new QWidget();
        auto* layout = new QVBoxLayout(browser);
        layout->setContentsMargins(0, 0, 0, 0);
        m_assetSearch = new SearchWidget(browser);
        m_assetSearch->Setup(true, true);
        layout->addWidget(m_assetSearch);
        m_assetTree = new AssetBrowserTreeView(browser);
        m_assetTree->setModel(&m_assetFilter);
        // As once the asset browser is ready: the tree shows the names, the path column is hidden.
        m_assetTree->hideColumn(1);
        // Expands the rows present at this moment; Show does it again once the event loop has run.
        m_assetTree->expandAll();
        layout->addWidget(m_assetTree, 1);
        return browser;
    }

    EditorWindow::~EditorWindow()
    {
        // The toast is a child of the window but owned by m_toast. Were the window deleted first,
        // it would delete the toast too, and m_toast would then delete it a second time.
        m_toast.reset();
        // Deletes the docks and their widgets while the handlers, settings and data they use are
        // still there.
        m_window.reset();
        m_meshAdapter.reset();
        if (auto* tools = VQ::Interface<VqToolsFramework::PropertyEditorToolsSystemInterface>::Get(); tools && m_overrideLabels)
        {
            tools->UnregisterHandler(m_overrideLabels);
        }
        // From here on the services go in the reverse of the order in which the constructor
        // started them.
        m_handlers->Deactivate();
        m_handlers.reset();
        (void)VQ::Interface<VQ::DocumentPropertyEditor::PropertyEditorSystemInterface>::Unregister(&m_editorSystem);
        m_expansionSettings.Deactivate();
        m_logSettings.Deactivate();
    }

    void EditorWindow::Reflect()
    {
        VQ::SerializeContext& serialize = m_scene.m_app.Serialize();
        // Comes first because both structs below have Vector3 fields, whose type must be reflected
        // too.
        VQ::MathReflect(&serialize);
        serialize.Enum<Finish>()->Value("Matte", Finish::Matte)->Value("Gloss", Finish::Gloss)->Value("Brushed", Finish::Brushed);
        serialize.Class<RobotPart>()
            ->Field("position", &RobotPart::m_position)
            ->Field("direction", &RobotPart::m_direction)
            ->Field("scale", &RobotPart::m_scale)
            ->Field("mass", &RobotPart::m_mass)
            ->Field("fixed", &RobotPart::m_fixed)
            ->Field("name", &RobotPart::m_name)
            ->Field("finish", &RobotPart::m_finish);
        // Elements are tied to fields by member pointer, so their order is free: the name is the
        // sixth field above and the first element here.
        serialize.CreateEditContext()
            ->Class<RobotPart>("Robot part", "")
            ->DataElement(0, &RobotPart::m_name, "Name", "")
            ->DataElement(0, &RobotPart::m_position, "Position", "")
            ->DataElement(0, &RobotPart::m_direction, "Direction", "")
            ->DataElement(0, &RobotPart::m_scale, "Scale", "")
            ->DataElement(0, &RobotPart::m_mass, "Mass", "")
            ->DataElement(0, &RobotPart::m_fixed, "Fixed", "")
            ->DataElement(ComboBoxHandler, &RobotPart::m_finish, "Finish", "")
            ->EnumAttribute(Finish::Matte, "Matte")
            ->EnumAttribute(Finish::Gloss, "Gloss")
            ->EnumAttribute(Finish::Brushed, "Brushed");

        serialize.Class<MeshSettings>()
            ->Field("lodDistances", &MeshSettings::m_lodDistances)
            ->Field("pivot", &MeshSettings::m_pivot)
            ->Field("castShadows", &MeshSettings::m_castShadows)
            ->Field("material", &MeshSettings::m_material);
        serialize.CreateEditContext()
            ->Class<MeshSettings>("Mesh settings", "")
            ->DataElement(0, &MeshSettings::m_lodDistances, "LOD Distances", "")
            ->DataElement(0, &MeshSettings::m_pivot, "Pivot", "")
            ->DataElement(0, &MeshSettings::m_castShadows, "Cast Shadows", "")
            ->DataElement(0, &MeshSettings::m_material, "Material", "");
    }

    // The order matters: the window must be on screen before its docks can be measured, and the
    // picture is judged last, when the outliner's rows, the inspector's width and the label texts
    // are in place. The first step that fails ends it with false.
    bool EditorWindow::Show()
    {
        if (!VqTest::ShowActive(*m_window))
        {
            return false;
        }
        // The outliner fills its model from zero-time timers.
        VqTest::OutlinerScene::Turn();
        if (!SetInspectorWidth(InspectorWidth))
        {
            return false;
        }
        m_assetTree->expandAll();
        return WaitForLabels() && WaitForStillPicture();
    }

    // Compares each picture with the one before it, not with the first. With pictures A, B, B the
    // first check fails, B becomes the reference, and the second check succeeds. If the window
    // keeps changing until qWaitFor's time limit, the result is false.
    bool EditorWindow::WaitForStillPicture()
    {
        // Rows that change their arrangement with the width settle over a few layout passes: the window is
        // looked at once two pictures in a row are the same, as a person sees it after the moment it takes.
        QImage before = m_window->grab().toImage();
        return QTest::qWaitFor([this, &before]() {
            QApplication::processEvents();
            QImage now = m_window->grab().toImage();
            const bool still = now == before;
            // The new picture becomes the reference for the next round. The comparison has to be
            // done by now, since the move empties it.
            before = std::move(now);
            return still;
        });
    }

    bool EditorWindow::WaitForLabels()
    {
        // Labels elide, and so show their text, a moment after they are laid out.
        return QTest::qWaitFor([this]() {
            for (const auto* label : m_window->findChildren<VqQtComponents::ElidingLabel*>())
            {
                // Hidden labels and labels without text are passed over: they may never get an
                // elided text, and waiting for one would use up the whole time limit.
                if (label->isVisible() && !label->text().isEmpty() && label->elidedText().isEmpty())
                {
                    return false;
                }
            }
            return true;
        });
    }

    // Resizes only while the inspector is visible, so its tab must be the current one; unlike
    // SetPropertiesWidth, this does not switch tabs.
    bool EditorWindow::SetInspectorWidth(int width)
    {
        // The inspector is a page of a tab group: the group's dock takes the width, its frame included.
        QDockWidget* group = VqQtComponents::FancyDocking::getTabWidgetContainer(m_rightTabs);
        if (!group)
        {
            return false;
        }
        return QTest::qWaitFor([this, group, width]() {
            if (m_inspectorDock->isVisible() && m_inspectorDock->width() != width)
            {
                // Asks for the group's present width plus what the inspector lacks, which keeps
                // the frame out of the sum. For a group of 312 around an inspector of 306 and a
                // wanted width of 300, it asks for 312 + 300 - 306 = 306, leaving 300 inside the 6
                // of frame.
                m_window->resizeDocks({ group }, { group->width() + width - m_inspectorDock->width() }, Qt::Horizontal);
            }
            // Lets the resize take effect before the width is measured. If it is still off, the
            // next round corrects from the new measurements.
            QApplication::processEvents();
            return m_inspectorDock->width() == width;
        }) && QTest::qWaitFor([this]() {
            // The labels elide again for their new width.
            for (const auto* label : m_inspector->findChildren<VqQtComponents::ElidingLabel*>())
            {
                // Stricter than WaitForLabels: a text elided for the old width is not empty and
                // would pass there, so here it is compared with what the present width calls for.
                if (label->isVisible() && label->elidedText() != label->fontMetrics().elidedText(label->text(), label->elideMode(), label->contentsRect().width()))
                {
                    return false;
                }
            }
            return true;
        }) && WaitForStillPicture();
    }

    bool EditorWindow::SetPropertiesWidth(int width)
    {
        // A page that is not current is hidden and has no up-to-date layout, so the tab is chosen
        // before anything is measured. It stays chosen afterwards.
        m_rightTabs->setCurrentIndex(1);
        QDockWidget* group = VqQtComponents::FancyDocking::getTabWidgetContainer(m_rightTabs);
        if (!group || !QTest::qWaitFor([this] { return m_properties->isVisible(); }))
        {
            return false;
        }
        // The same correction as in SetInspectorWidth, without a visibility check in the loop
        // because the wait above has already seen the editor visible.
        const bool sized = QTest::qWaitFor([this, group, width]() {
            if (m_propertiesDock->width() != width)
            {
                m_window->resizeDocks({ group }, { group->width() + width - m_propertiesDock->width() }, Qt::Horizontal);
            }
            QApplication::processEvents();
            return m_propertiesDock->width() == width;
        });
        // The rows lay out their columns for the new width, and the labels elide again.
        QApplication::processEvents();
        // If the width was not reached, the two waits are skipped and the result is false.
        return sized && WaitForLabels() && WaitForStillPicture();
    }

    // The toast belongs to this object. A further call replaces it, so a reference returned
    // earlier must not be used after that.
    VqQtComponents::ToastNotification& EditorWindow::ShowToast()
    {
        VqQtComponents::ToastConfiguration configuration(VqQtComponents::ToastType::Information, QStringLiteral("Import finished"),
                                                         QStringLiteral("arm.xml became Assets/Robots/Arm/arm.usda"));
        configuration.m_cornerRadius = 4;
        configuration.m_displayTime = std::chrono::milliseconds(0);
        configuration.m_fadeTime = std::chrono::milliseconds(0);
        m_toast = std::make_unique<VqQtComponents::ToastNotification>(m_window.get(), configuration);
        // The centre is in the window's own coordinates and is mapped to the screen for the toast.
        // At 1280 by 800 it is (639, 399), as QRect rounds down from its last pixel, (1279, 799).
        m_toast->ShowToastAtPoint(m_window->mapToGlobal(m_window->rect().center()), QPointF(0.5, 0.5));
        (void)QTest::qWaitForWindowExposed(m_toast.get());
        QApplication::processEvents();
        return *m_toast;
    }
} // namespace VqTest
