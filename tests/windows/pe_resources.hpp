// pe_resources.hpp — the resources of a Windows executable, read from its bytes as Windows reads
// them (the resource directory of the PE file's .rsrc section), for the tests of what the .exe
// files carry: the manifest, the version resource, the icon.
//
// Usage:  const PeResources resources = read_pe_resources(file_text(path));
//         const std::string* manifest = resources.find(24, 1);   // type, numeric name
// Each resource is its bytes, by its type and name (numeric ones only: the build names no
// resource by a string) in its first language.
// Errors: a file that is not a PE executable or has no resources gives ok = false and a reason.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>

struct PeResources {
    bool ok = false;
    std::string why;
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::string> data;  // (type, name) -> bytes

    const std::string* find(std::uint32_t type, std::uint32_t name) const {
        const auto found = data.find({type, name});
        return found == data.end() ? nullptr : &found->second;
    }
};

inline std::uint32_t little_endian(const std::string& bytes, std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int k = size - 1; k >= 0; --k)
        value = value << 8 | static_cast<unsigned char>(at + std::size_t(k) < bytes.size() ? bytes[at + std::size_t(k)] : 0);
    return value;
}

inline PeResources read_pe_resources(const std::string& file) {
    PeResources result;
    if (file.size() < 0x40 || file.compare(0, 2, "MZ") != 0) return result.why = "no MZ header", result;
    const std::size_t pe = little_endian(file, 0x3C, 4);
    if (file.compare(pe, 4, std::string("PE\0\0", 4)) != 0) return result.why = "no PE header", result;
    const std::size_t sections = little_endian(file, pe + 6, 2);
    const std::size_t optional_size = little_endian(file, pe + 20, 2);
    const std::size_t optional = pe + 24;
    if (little_endian(file, optional, 2) != 0x20B) return result.why = "not a 64-bit executable", result;
    const std::uint32_t resources_rva = little_endian(file, optional + 112 + 2 * 8, 4);  // data directory 2
    // The file offset of a virtual address: through the section that holds it.
    auto offset_of = [&](std::uint32_t rva) -> std::size_t {
        for (std::size_t k = 0; k < sections; ++k) {
            const std::size_t header = optional + optional_size + 40 * k;
            const std::uint32_t address = little_endian(file, header + 12, 4), size = little_endian(file, header + 16, 4);
            if (rva >= address && rva < address + size) return little_endian(file, header + 20, 4) + (rva - address);
        }
        return std::string::npos;
    };
    const std::size_t root = resources_rva ? offset_of(resources_rva) : std::string::npos;
    if (root == std::string::npos) return result.why = "no resources", result;
    // A directory's entries: its named entries first, then those with numbers; a high bit set in
    // an entry's offset marks a subdirectory.
    auto entries = [&](std::size_t directory, auto each) {
        const std::size_t count = little_endian(file, directory + 12, 2) + little_endian(file, directory + 14, 2);
        for (std::size_t k = 0; k < count; ++k) {
            const std::size_t entry = directory + 16 + 8 * k;
            each(little_endian(file, entry, 4), little_endian(file, entry + 4, 4));
        }
    };
    entries(root, [&](std::uint32_t type, std::uint32_t type_offset) {
        if (!(type_offset & 0x80000000u)) return;
        entries(root + (type_offset & 0x7FFFFFFFu), [&](std::uint32_t name, std::uint32_t name_offset) {
            if (!(name_offset & 0x80000000u)) return;
            bool first_language = true;
            entries(root + (name_offset & 0x7FFFFFFFu), [&](std::uint32_t, std::uint32_t leaf) {
                if (!first_language || (leaf & 0x80000000u)) return;
                first_language = false;
                const std::size_t at = offset_of(little_endian(file, root + leaf, 4));
                const std::size_t size = little_endian(file, root + leaf + 4, 4);
                if (at != std::string::npos && at + size <= file.size()) result.data[{type, name}] = file.substr(at, size);
            });
        });
    });
    result.ok = true;
    return result;
}
