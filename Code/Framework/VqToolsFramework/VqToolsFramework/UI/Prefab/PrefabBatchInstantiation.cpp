#include <VqToolsFramework/UI/Prefab/PrefabBatchInstantiation.h>

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>

namespace VqToolsFramework::Prefab
{
    namespace
    {
        QSpinBox* MakeSpinBox(int minimum, int maximum, int value)
        {
            auto* spinBox = new QSpinBox();
            spinBox->setRange(minimum, maximum);
            spinBox->setValue(value);
            return spinBox;
        }

        //! A page of the layout choices: a form of the two spin boxes of one layout.
        QWidget* MakePage(const QString& firstLabel, QSpinBox* first, const QString& secondLabel, QSpinBox* second)
        {
            auto* page = new QWidget();
            auto* form = new QFormLayout(page);
            form->addRow(firstLabel, first);
            form->addRow(secondLabel, second);
            return page;
        }

        //! A double in [0, 1) from two consecutive 32-bit outputs, 53 bits of them kept by the rounding.
        double CanonicalDouble(std::mt19937& generator)
        {
            const double low = static_cast<double>(generator());
            const double high = static_cast<double>(generator());
            const double value = (low + high * 4294967296.0) / 18446744073709551616.0;
            // Rounding can carry the largest sums up to 1, which the interval excludes.
            return value < 1.0 ? value : std::nextafter(1.0, 0.0);
        }

        VQ::Vector3 Offset(const VQ::Vector3& base, double x, double y)
        {
            return VQ::Vector3(static_cast<float>(static_cast<double>(base.GetX()) + x),
                static_cast<float>(static_cast<double>(base.GetY()) + y), base.GetZ());
        }
    } // namespace

    std::optional<BatchInstantiationParameters> QueryUserForBatchInstantiationParameters()
    {
        const BatchInstantiationParameters defaults;
        QDialog dialog;
        auto* layout = new QVBoxLayout(&dialog);
        auto* form = new QFormLayout();
        form->setLabelAlignment(Qt::AlignRight);
        layout->addLayout(form);

        auto* random = new QCheckBox();
        random->setChecked(defaults.m_randomDistribution);
        form->addRow(QObject::tr("随机分布:"), random);

        auto* pages = new QStackedWidget();
        QSpinBox* rowSpacing = MakeSpinBox(0, 1000, defaults.m_rowSpacing);
        QSpinBox* columnSpacing = MakeSpinBox(0, 1000, defaults.m_columnSpacing);
        QSpinBox* rowRange = MakeSpinBox(0, 1000, defaults.m_rowRange);
        QSpinBox* columnRange = MakeSpinBox(0, 1000, defaults.m_columnRange);
        QWidget* gridPage = MakePage(QObject::tr("行间隔:"), rowSpacing, QObject::tr("列间隔:"), columnSpacing);
        QWidget* randomPage = MakePage(QObject::tr("行范围:"), rowRange, QObject::tr("列范围:"), columnRange);
        pages->addWidget(gridPage);
        pages->addWidget(randomPage);
        form->addRow(pages);
        QObject::connect(random, &QCheckBox::toggled, pages, [pages](bool checked) { pages->setCurrentIndex(checked ? 1 : 0); });

        QSpinBox* totalCount = MakeSpinBox(1, 1000, defaults.m_totalCount);
        QSpinBox* startNumber = MakeSpinBox(0, 999, defaults.m_startNumber);
        auto* baseName = new QLineEdit();
        baseName->setStyleSheet(QStringLiteral("background-color: #f0f0f0;"));
        form->addRow(QObject::tr("总预制体数:"), totalCount);
        form->addRow(QObject::tr("起始编号:"), startNumber);
        form->addRow(QObject::tr("预制体命名:"), baseName);

        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal);
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        layout->addWidget(buttons);

        pages->setCurrentIndex(0);
        dialog.setFixedSize(200, 150);
        dialog.setWindowTitle(QObject::tr("Batch Instance"));
        if (dialog.exec() != QDialog::Accepted)
        {
            return std::nullopt;
        }

        BatchInstantiationParameters parameters;
        parameters.m_randomDistribution = random->isChecked();
        parameters.m_rowSpacing = rowSpacing->value();
        parameters.m_columnSpacing = columnSpacing->value();
        parameters.m_rowRange = rowRange->value();
        parameters.m_columnRange = columnRange->value();
        parameters.m_totalCount = totalCount->value();
        parameters.m_startNumber = startNumber->value();
        parameters.m_baseName = baseName->text().toUtf8().constData();
        return parameters;
    }

    VQStd::vector<VQ::Vector3> GenerateSpiralGridPositions(const VQ::Vector3& base, int count, int rowSpacing, int columnSpacing)
    {
        const size_t total = count > 1 ? static_cast<size_t>(count) : 1;
        VQStd::vector<VQ::Vector3> positions;
        positions.reserve(total);
        positions.push_back(base);
        double x = base.GetX();
        double y = base.GetY();
        double sign = 1.0;
        for (int run = 1; positions.size() < total; ++run, sign = -sign)
        {
            for (int step = 0; step < run && positions.size() < total; ++step)
            {
                x += sign * rowSpacing;
                positions.push_back(VQ::Vector3(static_cast<float>(x), static_cast<float>(y), base.GetZ()));
            }
            for (int step = 0; step < run && positions.size() < total; ++step)
            {
                y += sign * columnSpacing;
                positions.push_back(VQ::Vector3(static_cast<float>(x), static_cast<float>(y), base.GetZ()));
            }
        }
        return positions;
    }

    VQStd::vector<VQ::Vector3> GenerateRandomPositions(
        const VQ::Vector3& base, int count, int rowRange, int columnRange, std::mt19937& generator)
    {
        const size_t total = count > 1 ? static_cast<size_t>(count) : 1;
        VQStd::vector<VQ::Vector3> positions;
        positions.reserve(total);
        positions.push_back(base);
        while (positions.size() < total)
        {
            const double x = 1.0 + CanonicalDouble(generator) * (rowRange - 1.0);
            const double y = 1.0 + CanonicalDouble(generator) * (columnRange - 1.0);
            positions.push_back(Offset(base, x, y));
        }
        return positions;
    }

    VQStd::vector<VQ::Vector3> GenerateBatchPositions(const VQ::Vector3& base, const BatchInstantiationParameters& parameters)
    {
        if (!parameters.m_randomDistribution)
        {
            return GenerateSpiralGridPositions(base, parameters.m_totalCount, parameters.m_rowSpacing, parameters.m_columnSpacing);
        }
        std::random_device seedSource;
        std::mt19937 generator(seedSource());
        return GenerateRandomPositions(base, parameters.m_totalCount, parameters.m_rowRange, parameters.m_columnRange, generator);
    }
} // namespace VqToolsFramework::Prefab
