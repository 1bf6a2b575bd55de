# The sources both builds compile, by name (relative to the tree's root):
# the native build (CMakeLists.txt) and the browser build
# (web/CMakeLists.txt). A new file goes into its list.
#
# The demo and the virtual PC it runs on.
set(SPINDREL_CORE_SOURCES
  src/core/default_palette.cpp
  src/core/dos_files.cpp
  src/core/keyboard.cpp
  src/core/keys.cpp
  src/core/lines.cpp
  src/core/machine.cpp
  src/core/platform.cpp
  src/core/quit.cpp
  src/core/runtime_error.cpp
  src/core/text_screen.cpp
  src/core/vga.cpp)
set(SPINDREL_SCENE_SOURCES
  src/scenes/credits/credits_scene.cpp
  src/scenes/credits/rom_font.cpp
  src/scenes/linetoy/intro_page.cpp
  src/scenes/linetoy/line_toy.cpp
  src/scenes/linetoy/palette_presets.cpp
  src/scenes/mandel/block_lettering.cpp
  src/scenes/mandel/mandel_image.cpp
  src/scenes/mandel/mandel_reveal.cpp
  src/scenes/mandel/mandel_scene.cpp
  src/scenes/opening/number_cards.cpp
  src/scenes/opening/signature_scene.cpp
  src/scenes/opening/strokes.cpp
  src/scenes/opening/title_scene.cpp
  src/scenes/orbit/balls.cpp
  src/scenes/orbit/glow_setup.cpp
  src/scenes/orbit/orbit_scene.cpp
  src/scenes/plasma/palette_tick.cpp
  src/scenes/plasma/plasma_image.cpp
  src/scenes/plasma/plasma_lens.cpp
  src/scenes/plasma/plasma_palettes.cpp
  src/scenes/plasma/plasma_phases.cpp
  src/scenes/plasma/plasma_scene.cpp
  src/scenes/plasma/plasma_title.cpp
  src/scenes/program_globals.cpp
  src/scenes/shared/glow_brush.cpp)

# The display turned into pixels, for every output. The CRT look's vector
# kernels are each build's own: crt_kernel_sse2.cpp and crt_kernel_avx2.cpp
# natively (SPINDREL_PICTURE_X86_SOURCES), crt_kernel_wasm.cpp in the page.
set(SPINDREL_PICTURE_SOURCES
  src/picture/capture.cpp
  src/picture/crt_filter.cpp
  src/picture/crt_kernel.cpp
  src/picture/crt_kernel_scalar.cpp
  src/picture/crt_look.cpp
  src/picture/crt_tables.cpp
  src/picture/frame_converter.cpp
  src/picture/frame_fit.cpp
  src/picture/layout.cpp
  src/picture/scaler.cpp
  src/picture/text_render.cpp)
set(SPINDREL_PICTURE_X86_SOURCES
  src/picture/crt_kernel_avx2.cpp
  src/picture/crt_kernel_sse2.cpp)

# What the hosts share: the PC keyboard and the pacing to a wall clock.
set(SPINDREL_HOST_SHARED_SOURCES
  src/host/pacing/frame_delay.cpp
  src/host/pacing/frame_pacer.cpp
  src/host/pc_keyboard.cpp)

# The app layer both entries use: the command line, the director, the
# session, and the files and recording parts that need no library.
set(SPINDREL_APP_SHARED_SOURCES
  src/app/cli/key_script.cpp
  src/app/cli/options.cpp
  src/app/cli/saved_keys.cpp
  src/app/cli/when.cpp
  src/app/director.cpp
  src/app/files/paths.cpp
  src/app/files/psf_font.cpp
  src/app/record/frame_hashes.cpp
  src/app/record/record_format.cpp
  src/app/record/video_timeline.cpp
  src/app/session.cpp)
