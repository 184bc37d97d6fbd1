# The macro recorder's package; the main package carries it for the main program's offer.
talkmesh_package(ZarniStepcaster_pocket.CAB
  APPLICATION "Zarni Stepcaster"
  FOLDER "Zarni\\Stepcaster"
  SHORTCUTS "Stepcaster|Stepcaster.exe"
  FILES "Stepcaster.exe|$<TARGET_FILE:Stepcaster>")
