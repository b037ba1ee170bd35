# Protocol Buffers helpers shared by the subsystems that carry schemas.
#
# Every .proto file under src/ is a schema of the client. They all go into one descriptor set that
# the binary carries for the scripts' codec; C++ code is generated only for the files a subsystem
# names with vor_protobuf_cpp. Schema files are addressed relative to src/ ("config/tables/Skill.proto"),
# and their generated headers are included the same way ("config/tables/Skill.pb.h").
include_guard(GLOBAL)

# Cache entries, not plain variables: the guard above makes later includes from other folders
# no-ops, and those folders still need both paths.
get_filename_component(_vor_proto_root ${CMAKE_CURRENT_LIST_DIR}/../.. ABSOLUTE)
set(VOR_PROTO_ROOT ${_vor_proto_root} CACHE INTERNAL "root of the schema files (src/)")
set(VOR_PROTO_GEN_DIR ${PROJECT_BINARY_DIR}/src_gen CACHE INTERNAL "generated protobuf code")
file(MAKE_DIRECTORY ${VOR_PROTO_GEN_DIR})

# vor_protobuf_cpp(TARGET target PROTOS files...): generate C++ for the given schema files (paths
# relative to the calling folder, or absolute) and compile it into `target`.
function(vor_protobuf_cpp)
  cmake_parse_arguments(ARG "" "TARGET" "PROTOS" ${ARGN})
  set(sources)
  foreach(proto ${ARG_PROTOS})
    get_filename_component(abs ${proto} ABSOLUTE)
    file(RELATIVE_PATH rel ${VOR_PROTO_ROOT} ${abs})
    string(REGEX REPLACE "\\.proto$" "" stem ${rel})
    set(cc ${VOR_PROTO_GEN_DIR}/${stem}.pb.cc)
    set(h ${VOR_PROTO_GEN_DIR}/${stem}.pb.h)
    add_custom_command(
      OUTPUT ${cc} ${h}
      COMMAND protobuf::protoc --cpp_out=${VOR_PROTO_GEN_DIR} -I ${VOR_PROTO_ROOT} ${rel}
      DEPENDS ${abs} protobuf::protoc
      WORKING_DIRECTORY ${VOR_PROTO_ROOT}
      COMMENT "protoc (C++) ${rel}"
      VERBATIM)
    list(APPEND sources ${cc} ${h})
  endforeach()
  # Generated code is not ours to keep warning-free.
  set_source_files_properties(${sources} PROPERTIES COMPILE_OPTIONS "-w")
  target_sources(${ARG_TARGET} PRIVATE ${sources})
  target_include_directories(${ARG_TARGET} SYSTEM PUBLIC ${VOR_PROTO_GEN_DIR})
  target_link_libraries(${ARG_TARGET} PUBLIC protobuf::libprotobuf)
endfunction()

# vor_embed_all_schemas(TARGET target SYMBOL name): compile every schema under src/ into one
# descriptor set (with imports) and embed its bytes in `target` as
# `extern const unsigned char name[]; extern const std::size_t name_size;`.
function(vor_embed_all_schemas)
  cmake_parse_arguments(ARG "" "TARGET;SYMBOL" "" ${ARGN})
  file(GLOB_RECURSE protos CONFIGURE_DEPENDS ${VOR_PROTO_ROOT}/*.proto)
  list(SORT protos)
  set(rels)
  foreach(abs ${protos})
    file(RELATIVE_PATH rel ${VOR_PROTO_ROOT} ${abs})
    list(APPEND rels ${rel})
  endforeach()
  set(desc ${CMAKE_CURRENT_BINARY_DIR}/${ARG_SYMBOL}.desc)
  set(cpp ${CMAKE_CURRENT_BINARY_DIR}/${ARG_SYMBOL}.gen.cpp)
  add_custom_command(
    OUTPUT ${desc}
    COMMAND protobuf::protoc --descriptor_set_out=${desc} --include_imports -I ${VOR_PROTO_ROOT} ${rels}
    DEPENDS ${protos} protobuf::protoc
    WORKING_DIRECTORY ${VOR_PROTO_ROOT}
    COMMENT "protoc (descriptor set of every schema)"
    VERBATIM)
  add_custom_command(
    OUTPUT ${cpp}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${desc} -DOUTPUT=${cpp} -DSYMBOL=${ARG_SYMBOL}
            -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/EmbedBytes.cmake
    DEPENDS ${desc} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/EmbedBytes.cmake
    COMMENT "embedding ${ARG_SYMBOL}"
    VERBATIM)
  set_source_files_properties(${cpp} PROPERTIES COMPILE_OPTIONS "-w")
  target_sources(${ARG_TARGET} PRIVATE ${cpp})
endfunction()
