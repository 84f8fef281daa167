#pragma once
// The importer configuration file: the import options on its root element and
// the list of models under mjcf_files.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Mujoco
{
    struct BatchConfig
    {
        bool split_usd = false;
        bool smooth_mesh = false;
        bool generate_global_config = false;
        bool generate_lod = false;
        bool use_hub_cli = false;
        std::int32_t smooth_ratio = 0;
        //! The text of every file element in document order; an element
        //! without text stands as an empty entry.
        std::vector<std::string> files;
        //! One line per attribute whose value the reader cannot use as it
        //! stands: "<path>:<line>: <attribute>=\"<value>\" is not ...; <value
        //! taken> is taken".
        std::vector<std::string> warnings;
        //! With SeveralMjcfFiles: "<path>:<line>: ..." naming the second list;
        //! with LoadFailed, why when the reason is known (a file too large).
        std::string refusal;
    };

    enum class BatchConfigStatus
    {
        Loaded,
        LoadFailed,     //!< missing or malformed XML (a reference to character 0 included)
        NotRegular,     //!< a folder, FIFO, device or socket: nothing was read
        NoElement,      //!< the document holds no element, or more than one root element
        NoMjcfFiles,    //!< the root has no mjcf_files child
        SeveralMjcfFiles, //!< the root has more than one mjcf_files child (refusal says where)
    };

    BatchConfigStatus LoadBatchConfig(const std::string& path, BatchConfig& config);

    //! Whether the text holds "&#0;" or "&#x0;" (any number of zeros): XML has
    //! no character 0, and the parser would cut the text there, so that a path
    //! would silently lose its end.
    bool HasNulCharacterReference(std::string_view text);

    //! True only for exactly "true" or "1": the file is written by hand and
    //! anything else, "True" and "yes" included, means no.
    bool ParseConfigBool(const char* value);
    //! The leading base-10 integer as the C library reads it; 0 when absent, unreadable or beyond 32 bits
    //! (which the library's reading would wrap to another number).
    std::int32_t ParseConfigInt(const char* value);
    //! Whether ParseConfigInt reads the whole value (blanks around it aside)
    //! as an integer of 32 bits: "0.5", "12abc" and "nan" it reads otherwise.
    bool IsWholeConfigInt(const char* value);
} // namespace Mujoco
