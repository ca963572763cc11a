# Reads a .vtu through VTK and writes it again with VTK's own writer in the
# form ParaView saves by default: appended raw binary, zlib-compressed.
#
# usage: /usr/bin/python3 vtk_resave.py IN.vtu OUT.vtu
import sys

from vtkmodules.vtkIOXML import vtkXMLUnstructuredGridReader, vtkXMLUnstructuredGridWriter

reader = vtkXMLUnstructuredGridReader()
reader.SetFileName(sys.argv[1])
reader.Update()
writer = vtkXMLUnstructuredGridWriter()
writer.SetInputData(reader.GetOutput())
writer.SetFileName(sys.argv[2])
writer.SetDataModeToAppended()
writer.EncodeAppendedDataOff()
writer.SetCompressorTypeToZLib()
sys.exit(0 if writer.Write() == 1 else 1)
