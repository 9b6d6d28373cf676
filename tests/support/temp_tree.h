// A folder tree made for one test in the temporary folder, removed when the test ends.
#pragma once

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

namespace qorda::test {

class TempTree {
public:
    explicit TempTree(const std::string& tag) {
        static std::atomic<int> serial{0};
        root_ = std::filesystem::temp_directory_path() /
                ("qorda_" + tag + "_" + std::to_string(::getpid()) + "_" + std::to_string(serial++));
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_);
    }
    ~TempTree() {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    // The tree's folder, without a final "/".
    std::string root() const { return root_.string(); }
    std::string path(const std::string& rel) const { return (root_ / rel).string(); }

    // A file at rel (its folders made as needed) holding text.
    std::string file(const std::string& rel, const std::string& text = "x") const {
        const auto p = root_ / rel;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
        return p.string();
    }
    std::string folder(const std::string& rel) const {
        const auto p = root_ / rel;
        std::filesystem::create_directories(p);
        return p.string();
    }
    std::string copy(const std::string& from, const std::string& rel) const {
        const auto p = root_ / rel;
        std::filesystem::create_directories(p.parent_path());
        std::filesystem::copy_file(from, p, std::filesystem::copy_options::overwrite_existing);
        return p.string();
    }

private:
    std::filesystem::path root_;
};

}  // namespace qorda::test
