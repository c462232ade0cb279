/*
 * Turns the pictures that screenshot tools produce into one form: RGB pixels, a separate alpha
 * value for each, and a count of those not fully opaque. parseNetpbm takes bytes already in
 * memory, readPng a file, and westonScreenshot runs the tool itself and passes its file to
 * readPng. What cannot be read is reported by an exception.
 */
#include "support/compositor_picture.h"

#include <png.h>

#include <cctype>
#include <filesystem>
#include <stdexcept>

#include "support/child_process.h"
#include "support/deadlines.h"
#include "support/session_folder.h"

namespace fs = std::filesystem;

CompositorPicture parseNetpbm(const std::string& data) {
    std::size_t at = 0;
    // Returns the next word of the header and leaves `at` on the white space after it, not past
    // it. At the end of the data the word is empty.
    const auto word = [&] {
        while (at < data.size() && std::isspace(static_cast<unsigned char>(data[at])))
            ++at;
        std::string w;
        while (at < data.size() && !std::isspace(static_cast<unsigned char>(data[at])))
            w += data[at++];
        return w;
    };
    CompositorPicture picture;
    int channels = 3;
    const std::string magic = word();
    if (magic == "P6") {
        picture.shot.width = std::stoi(word());
        picture.shot.height = std::stoi(word());
        if (word() != "255")
            throw std::runtime_error("a PPM picture of another depth");
    } else if (magic == "P7") {
        channels = 4;
        // The header is read as pairs of field and value up to ENDHDR, in whatever order they
        // come. Other fields, such as TUPLTYPE, are skipped with their value.
        for (std::string field = word(); field != "ENDHDR"; field = word()) {
            const std::string value = word();
            if (field == "WIDTH")
                picture.shot.width = std::stoi(value);
            else if (field == "HEIGHT")
                picture.shot.height = std::stoi(value);
            else if ((field == "DEPTH" && value != "4") || (field == "MAXVAL" && value != "255"))
                throw std::runtime_error("a PAM picture of another depth");
        }
    } else {
        throw std::runtime_error("not a picture");
    }
    ++at;  // the one white-space character before the pixels
    const std::size_t count = static_cast<std::size_t>(picture.shot.width) * picture.shot.height;
    // Checked before the loop below reads through raw pointers: a 2x2 PAM needs 4 * 4 = 16 bytes
    // after the header, a PPM of that size 12. Bytes beyond that are ignored.
    if (data.size() < at + count * channels)
        throw std::runtime_error("a picture cut short");
    for (std::size_t i = 0; i < count; ++i) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(data.data() + at + i * channels);
        picture.shot.pixels.push_back({p[0], p[1], p[2]});
        picture.alpha.push_back(channels == 4 ? p[3] : 255);
        if (picture.alpha.back() != 255)
            ++picture.shot.translucentPixels;
    }
    return picture;
}

CompositorPicture readPng(const std::string& path) {
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        throw std::runtime_error("cannot read " + path);
    // Asks libpng to convert whatever the file holds to four bytes a pixel, which the loop below
    // counts on. The buffer size depends on it, so it is set first.
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> rgba(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr))
        throw std::runtime_error("cannot decode " + path);
    CompositorPicture picture;
    picture.shot.width = static_cast<int>(image.width);
    picture.shot.height = static_cast<int>(image.height);
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
        picture.shot.pixels.push_back({rgba[i], rgba[i + 1], rgba[i + 2]});
        picture.alpha.push_back(rgba[i + 3]);
        if (rgba[i + 3] != 255)
            ++picture.shot.translucentPixels;
    }
    return picture;
}

CompositorPicture westonScreenshot(
    const std::string& folder,
    const std::function<std::vector<std::string>(const std::vector<std::string>&)>& command) {
    // Emptied first, so that the picture found below is the one taken now.
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::all);
    // The shell receives the folder as $0, so its name needs no quoting inside the script. exec
    // puts the tool in the shell's place.
    ChildProcess shooter(command({"sh", "-c", "cd \"$0\" && exec weston-screenshooter", folder}));
    // A timeout gives an empty optional, which also differs from 0 and so throws as well.
    if (shooter.waitForExit(signDeadline) != 0)
        throw std::runtime_error("weston-screenshooter failed: " + shooter.errorOutput());
    const std::string file = entryStartingWith(folder, "wayland-screenshot");
    if (file.empty())
        throw std::runtime_error("weston-screenshooter wrote no picture");
    return readPng(folder + "/" + file);
}
