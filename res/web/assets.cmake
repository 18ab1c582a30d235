# Web assets made at build time: the page's scripts from the npm registry (never committed).
# Without network (and no cached tarball) the build fails with a message that says so.
# Debian's python3 (it has Pillow), not whatever python3 comes first on the PATH.
find_program(RV_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
find_program(RV_PYTHON NAMES python3)
set(RV_NPM_CACHE "$ENV{HOME}/.cache/ravelin-npm" CACHE PATH "npm tarballs of the web assets")
set(RV_WEB_SCRIPTS ${RV_RES_BIN}/web/jquery.min.js ${RV_RES_BIN}/web/jquery.nicescroll.js)
add_custom_command(OUTPUT ${RV_WEB_SCRIPTS}
  COMMAND ${RV_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/fetch_scripts.py ${RV_RES_BIN}/web ${RV_NPM_CACHE}
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/fetch_scripts.py
  COMMENT "Fetching jQuery and nicescroll from the npm registry" VERBATIM)

# Everything the product's resource script embeds from res/, so a new picture rebuilds it.
file(GLOB RV_SKIN_FILES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/../skin/*)
set(RV_RES_INPUTS ${RV_SKIN_FILES} ${RV_WEB_SCRIPTS}
    ${CMAKE_CURRENT_LIST_DIR}/agreement.html ${CMAKE_CURRENT_LIST_DIR}/style.css
    ${CMAKE_CURRENT_LIST_DIR}/pop.png ${CMAKE_CURRENT_SOURCE_DIR}/skin.rc
    ${CMAKE_CURRENT_SOURCE_DIR}/dialogs.rc ${CMAKE_CURRENT_SOURCE_DIR}/web.rc
    ${CMAKE_CURRENT_SOURCE_DIR}/resource.h CACHE INTERNAL "")

# A contact sheet of every picture for a reviewer: build/skin-contact-sheet.png.
file(GLOB RV_SKIN_TOOLS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/*.py)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/skin-contact-sheet.png
  COMMAND ${RV_PYTHON} ${CMAKE_SOURCE_DIR}/tools/make_skin.py --sheet ${CMAKE_BINARY_DIR}/skin-contact-sheet.png
  DEPENDS ${RV_SKIN_TOOLS} VERBATIM)
add_custom_target(rv_skin_sheet ALL DEPENDS ${CMAKE_BINARY_DIR}/skin-contact-sheet.png)
