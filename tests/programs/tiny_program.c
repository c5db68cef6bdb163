/* A program file for the builders' refusal tests: linked as the tool is (stripped), unstripped
   (a COFF symbol table after the sections) and with a file alignment of 4096. */
int main(void) { return 0; }
