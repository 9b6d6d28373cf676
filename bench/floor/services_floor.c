/* The floor for the Services view: the same reads straight through libhivex, the same table out.
   services_floor SYSTEM-hive */
#include <hivex.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static hive_node_h child(hive_h* h, hive_node_h node, const char* name) {
    return node ? hivex_node_get_child(h, node, name) : 0;
}

static void put_value(hive_h* h, hive_node_h node, const char* name) {
    hive_value_h v = hivex_node_get_value(h, node, name);
    if (!v) return;
    hive_type t;
    size_t len;
    if (hivex_value_type(h, v, &t, &len) != 0) return;
    if (t == hive_t_REG_DWORD) {
        printf("%u", (unsigned)hivex_value_dword(h, v));
    } else if (t == hive_t_REG_SZ || t == hive_t_REG_EXPAND_SZ) {
        char* s = hivex_value_string(h, v);
        if (s) fputs(s, stdout);
        free(s);
    }
}

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    hive_h* h = hivex_open(argv[1], 0);
    if (!h) return 1;
    hive_node_h services = child(h, child(h, hivex_root(h), "ControlSet001"), "Services");
    if (!services) return 1;
    hive_node_h* kids = hivex_node_children(h, services);
    static const char* names[] = {"DisplayName", "ImagePath", "Start", "Type", "Description"};
    fputs("\tKey\tDisplayName\tImagePath\tStart\tType\tDescription\r\n", stdout);
    for (size_t i = 0; kids && kids[i]; ++i) {
        char* key = hivex_node_name(h, kids[i]);
        printf("%zu\t%s", i + 1, key ? key : "");
        free(key);
        for (int k = 0; k < 5; ++k) {
            putchar('\t');
            put_value(h, kids[i], names[k]);
        }
        fputs("\r\n", stdout);
    }
    free(kids);
    hivex_close(h);
    return 0;
}
