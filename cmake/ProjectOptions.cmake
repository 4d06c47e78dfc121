# Warnings and sanitizers for every target of the project.
add_compile_options(-Wall -Wextra)
if(DPC_WERROR)
  add_compile_options(-Werror)
endif()

if(DPC_SANITIZE)
  add_compile_options(-fsanitize=${DPC_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${DPC_SANITIZE})
endif()
