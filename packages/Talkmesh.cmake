# The main package: the programs, libraries and files the build makes, each under its handheld name.
set(talkmesh_files
  "Talkmesh.exe|$<TARGET_FILE:Talkmesh>"
  "SETUP.dll|$<TARGET_FILE:setup>"
  "English.lng|${CMAKE_BINARY_DIR}/assets/English.lng"
  "Talkmesh Help.htm|${CMAKE_BINARY_DIR}/assets/Talkmesh Help.htm"
  "TalkmeshCommands.exe|$<TARGET_FILE:TalkmeshCommands>"
  "TalkmeshAssign.dll|$<TARGET_FILE:assign>"
  "splash.bmp|${TALKMESH_SPLASH_BMP}")
set(talkmesh_depends Talkmesh setup skins TalkmeshCommands launcher_splash assign)
if(TARGET today)
  list(APPEND talkmesh_files "TalkmeshToday.dll|$<TARGET_FILE:today>")
  list(APPEND talkmesh_depends today)
endif()
if(TARGET Stepcaster)
  list(APPEND talkmesh_files
    "ZarniStepcaster_pocket.CAB|${TALKMESH_PACKAGE_DIR}/ZarniStepcaster_pocket.CAB")
  list(APPEND talkmesh_depends package_ZarniStepcaster_pocket_CAB)
endif()
talkmesh_package(ZarniTalkmesh_pocket.CAB
  APPLICATION "Zarni Talkmesh"
  FOLDER "Zarni\\Talkmesh"
  SETUP "SETUP.dll"
  SHORTCUTS "Talkmesh|Talkmesh.exe"
  FILES ${talkmesh_files}
  TREES "skins\\default|${CMAKE_BINARY_DIR}/assets/skins/default"
        "skins\\Today Default|${CMAKE_BINARY_DIR}/assets/skins/Today Default"
  DEPENDS ${talkmesh_depends} "${CMAKE_BINARY_DIR}/assets/skins/default/default.skin"
          "${CMAKE_BINARY_DIR}/assets/skins/Today Default/Today Default.skin")
