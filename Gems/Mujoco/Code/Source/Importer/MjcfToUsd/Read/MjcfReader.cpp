/*
 * Opens a model file, checks that it is an MJCF document and starts the walk that fills the model.
 * read settles the base folder first, because includedFiles builds its object from that folder on
 * first use; then it loads the XML, tests the root element and hands it to LoadModelElement.
 * During the walk the scope is changed through enter, whose returned object puts the former scope
 * back when it is destroyed.
 */
#include <Importer/MjcfToUsd/Read/MjcfReader.h>

#include <Importer/MjcfToUsd/Common/MjcfError.h>
#include <Importer/MjcfToUsd/Common/MjcfFileRead.h>
#include <Importer/MjcfToUsd/Common/MjcfUtils.h>
#include <Importer/MjcfToUsd/Model/MjcfModel.h>
#include <Importer/MjcfToUsd/Read/MjcfParser.h>

#include <tinyxml2.h>

#include <utility>

namespace mujoco
{
    namespace
    {
        // Longest folder part of a model path that is accepted.
        constexpr std::size_t MaxBaseDirLength = 2047;
    }

    MJCFReader::MJCFReader(MJCFModel& model, ImportConfig& config)
        : m_model(model)
        , m_config(config)
    {
    }

    MJCFReader::~MJCFReader() = default;

    IncludedFiles& MJCFReader::includedFiles()
    {
        // Made once the model's folder is known: includes are found from there.
        if (!m_includedFiles)
        {
            m_includedFiles = std::make_unique<IncludedFiles>(m_model.baseDir, m_leftOut);
        }
        return *m_includedFiles;
    }

    void MJCFReader::setStopRequest(std::function<bool()> stopRequested)
    {
        m_stopRequested = std::move(stopRequested);
    }

    void MJCFReader::throwIfStopRequested()
    {
        // The count is compared before it is raised, so calls 1, 65 and 129 ask and those between
        // cost only a test. Without a stop request the count does not move.
        if (m_stopRequested && (m_stopChecks++ % 64) == 0 && m_stopRequested())
        {
            throw MJCFError(std::string(), 0, "the reading was stopped: MuJoCo refused the model");
        }
    }

    void ReadingScope::Suffix(const tinyxml2::XMLElement& element, std::string& name) const
    {
        if (!nameSuffix.empty())
        {
            // Tests the element's own attribute and not the name passed in, which may be a
            // generated one: such a name already has a number of its own and gets no suffix.
            if (const char* own = element.Attribute("name"); own != nullptr && *own != '\0')
            {
                name += nameSuffix;
            }
        }
    }

    MJCFReader::EnteredScope::EnteredScope(MJCFReader& reader, ReadingScope scope)
        : m_reader(reader)
        , m_outer(std::exchange(reader.m_scope, std::move(scope)))
    {
    }

    MJCFReader::EnteredScope::~EnteredScope()
    {
        m_reader.m_scope = std::move(m_outer);
    }

    MJCFReader::EnteredScope MJCFReader::enter(ReadingScope scope)
    {
        // Built in place in the caller's variable, as the class cannot be copied, so the
        // destructor runs once, when that variable goes.
        return EnteredScope(*this, std::move(scope));
    }

    void MJCFReader::read(const std::string& path)
    {
        MJCFModel& model = m_model;
        model.defaultClassName = "main";
        restartEmptyNameNumbers();

        // The last backslash wins even when a slash follows it.
        std::size_t separator = path.rfind('\\');
        if (separator == std::string::npos)
        {
            separator = path.rfind('/');
        }
        // The trailing separator is kept: "robots/arm/a.xml" gives "robots/arm/", and a bare file
        // name gives an empty folder.
        model.baseDir = separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
        if (model.baseDir.size() > MaxBaseDirLength)
        {
            throw MJCFError(path, 0,
                            "Load mjcf failed: the folder part of the path is longer than " + std::to_string(MaxBaseDirLength) + " bytes");
        }

        tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
        std::vector<std::string> parts;
        if (LoadXmlFile(document, path, &parts) == FileOpenStatus::NotRegular)
        {
            throw MJCFError(path, 0, "Load mjcf failed: " + NotRegularFileReason(path));
        }
        if (document.Error())
        {
            throw MJCFError(path, document.ErrorLineNum(), std::string("Load mjcf failed: ") + document.ErrorStr());
        }
        tinyxml2::XMLElement* root = document.FirstChildElement();
        // A document that holds only comments parses without an error and still has no element.
        if (root == nullptr)
        {
            throw MJCFError(path, 0, "Load mjcf failed: the document has no element");
        }
        // MuJoCo's own check also takes a URDF robot, whose elements this reader
        // does not know: read as a model, it would give an empty stage and a success.
        if (std::string_view(root->Name()) != "mujoco")
        {
            throw MJCFError(path, root->GetLineNum(),
                            "Load mjcf failed: the root element is <" + std::string(root->Name()) + ">, not <mujoco>; only MJCF models are read");
        }
        m_leftOut.setSource(document, path);
        includedFiles().AddParts(document, std::move(parts), path, path);

        // Included files are part of the one model, read where they stand.
        readInFile(path, [&]() { LoadModelElement(root, *this); });
        // Reached only when the whole walk went through; an exception thrown above skips it.
        m_leftOut.reportKinds();
    }
} // namespace mujoco
