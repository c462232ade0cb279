# The Wayland host's libraries, and the client code of the protocols it speaks, generated with
# wayland-scanner. Without them the build stops: a saver built without its Wayland host would
# leave Wayland users with nothing, which a packager would not notice until they complained.

find_package(PkgConfig REQUIRED)
pkg_check_modules(WAYLAND QUIET IMPORTED_TARGET wayland-client wayland-egl egl)
pkg_get_variable(wayland_protocols_dir wayland-protocols pkgdatadir)
pkg_get_variable(wayland_scanner_path wayland-scanner wayland_scanner)
if(NOT WAYLAND_FOUND OR NOT wayland_protocols_dir OR NOT wayland_scanner_path)
  message(FATAL_ERROR "The Wayland host needs wayland-client, wayland-egl, EGL, "
    "wayland-protocols and wayland-scanner; on Debian: "
    "apt install libwayland-dev libegl-dev wayland-protocols libwayland-bin")
endif()

set(wayland_generated_dir ${CMAKE_BINARY_DIR}/generated/wayland)
file(MAKE_DIRECTORY ${wayland_generated_dir})

# Generates the client header and code of protocol `xml` into `target`'s sources.
function(add_wayland_protocol target xml)
  get_filename_component(name ${xml} NAME_WE)
  set(header ${wayland_generated_dir}/${name}-client-protocol.h)
  set(code ${wayland_generated_dir}/${name}-protocol.c)
  add_custom_command(OUTPUT ${header}
    COMMAND ${wayland_scanner_path} client-header ${xml} ${header}
    DEPENDS ${xml} COMMENT "Generating the client header of ${name}")
  add_custom_command(OUTPUT ${code}
    COMMAND ${wayland_scanner_path} private-code ${xml} ${code}
    DEPENDS ${xml} COMMENT "Generating the client code of ${name}")
  target_sources(${target} PRIVATE ${header} ${code})
endfunction()

add_library(glowmites_wayland_protocols STATIC)
add_wayland_protocol(glowmites_wayland_protocols
  ${wayland_protocols_dir}/stable/xdg-shell/xdg-shell.xml)
add_wayland_protocol(glowmites_wayland_protocols
  ${wayland_protocols_dir}/unstable/xdg-output/xdg-output-unstable-v1.xml)
add_wayland_protocol(glowmites_wayland_protocols
  ${wayland_protocols_dir}/stable/viewporter/viewporter.xml)
add_wayland_protocol(glowmites_wayland_protocols
  ${wayland_protocols_dir}/staging/fractional-scale/fractional-scale-v1.xml)
add_wayland_protocol(glowmites_wayland_protocols
  ${CMAKE_SOURCE_DIR}/platform/linux/wayland/protocols/wlr-layer-shell-unstable-v1.xml)
add_wayland_protocol(glowmites_wayland_protocols
  ${wayland_protocols_dir}/staging/ext-idle-notify/ext-idle-notify-v1.xml)
add_wayland_protocol(glowmites_wayland_protocols
  ${CMAKE_SOURCE_DIR}/platform/linux/wayland/protocols/kde-idle.xml)
target_include_directories(glowmites_wayland_protocols PUBLIC ${wayland_generated_dir})
target_link_libraries(glowmites_wayland_protocols PUBLIC PkgConfig::WAYLAND)
