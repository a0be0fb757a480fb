# The web edition's program: ostrivane.js and ostrivane.wasm, with the platform layer of
# this folder. The screens' loops block as on the desktop; ASYNCIFY lets them wait for the
# browser's animation frames and for fetched files.
target_sources(ostrivane PRIVATE ${CMAKE_CURRENT_LIST_DIR}/platform.cpp
                                 ${CMAKE_CURRENT_LIST_DIR}/gl.cpp
                                 ${CMAKE_CURRENT_LIST_DIR}/address.cpp
                                 ${CMAKE_CURRENT_LIST_DIR}/loading.cpp)
set_target_properties(ostrivane PROPERTIES SUFFIX ".js")
# Built for size (the page's first frame waits for the program's bytes): -Oz with link-time
# optimisation, the small malloc, no errno strings. ASYNCIFY instruments only what can be on
# the stack when the program waits for the page, and nothing waits under an indirect call
# (web/loading.cpp).
target_link_options(ostrivane PRIVATE
  -Oz -flto -sMALLOC=emmalloc -sSUPPORT_ERRNO=0
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536 -sASYNCIFY_IGNORE_INDIRECT=1
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=web -sMINIFY_HTML=0
  -sGL_SUPPORT_AUTOMATIC_ENABLE_EXTENSIONS=0
  "-sEXPORTED_RUNTIME_METHODS=['FS']"
  -Wl,--wrap=SDL_Init -Wl,--wrap=SDL_CreateWindow -Wl,--wrap=SDL_GL_CreateContext
  -Wl,--wrap=SDL_GL_SwapWindow)
